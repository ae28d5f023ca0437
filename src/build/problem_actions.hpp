#pragma once

#include "build/diagnostics.hpp"
#include "build/source_location.hpp"
#include "util/gui_context.hpp"

namespace oak {
class MyApp;
}

namespace oak::build {

// Opens the diagnostic's file in a tab (or selects its tab) with the caret
// on the place it names, as that place has moved with edits since the
// build, and scrolled into view. The status says why when the file cannot
// be opened.
void open_problem(MyApp& app, const Diagnostic& diagnostic);

// Opens a place named in the log: a relative file is taken from the folder
// the last build ran in, else from the working folder.
void open_source_location(MyApp& app, const SourceLocation& location);

// "🩹 Fix with Model": sends the last build's errors (and the program, for
// a protocol that does not send it by itself) through the prompt's request
// path, so the fix lands as a normal, undoable generation.
void fix_with_model(MyApp& app, const GuiContextHandle& ctx);
// Whether there is something to fix and nothing else is being generated.
bool can_fix_with_model(const MyApp& app);

}  // namespace oak::build
