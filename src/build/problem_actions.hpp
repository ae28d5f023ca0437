#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "build/diagnostics.hpp"
#include "build/problems.hpp"
#include "build/source_location.hpp"
#include "codegen/run_task.hpp"
#include "editor/documents.hpp"
#include "util/gui_context.hpp"
#include "util/shared_cell.hpp"

namespace oak::build {

// Where a click on a problem or on a place in the log lands: the editor's
// tabs, with what it takes to open a file and say why one cannot be.
struct OpenTarget {
  editor::Documents& documents;
  const Problems& problems;
  // Relative places outside any build are taken from here.
  std::filesystem::path current_folder;
  std::uint64_t max_open_bytes;
  SharedCell<std::string> status;
};

// Opens the diagnostic's file in a tab (or selects its tab) with the caret
// on the place it names, as that place has moved with edits since the
// build, and scrolled into view. The status says why when the file cannot
// be opened.
void open_problem(const OpenTarget& target, const Diagnostic& diagnostic);

// Opens a place named in the log: a relative file is taken from the folder
// the last build ran in, else from the working folder.
void open_source_location(const OpenTarget& target, const SourceLocation& location);

// "🩹 Fix with Model": sends the last build's errors (and the program, for
// a protocol that does not send it by itself) through the prompt's request
// path, so the fix lands as a normal, undoable generation. A build that
// failed for its setup is refused: the status says what to do instead.
void fix_with_model(const Problems& problems, const codegen::RequestWiring& wiring, const GuiContextHandle& ctx);
// Whether there is something the model can fix and nothing else is being
// generated.
bool can_fix_with_model(const Problems& problems, bool busy);

}  // namespace oak::build
