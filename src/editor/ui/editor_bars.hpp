#pragma once

#include <string>

#include "editor/documents.hpp"
#include "util/shared_cell.hpp"

namespace oak::editor {
struct TabEditor;
}

namespace oak::ui {

// The bars above the editor of the active tab, one open at a time. Each
// takes its own shortcuts, so both are called every frame.

// Ctrl+F, Ctrl+H, F3 and Escape; while open: query, case and whole-word
// toggles, previous / next, "3 of 17", and the replace row after Ctrl+H.
// Keeps the tab's matches current for the editor to highlight.
void draw_find_bar(editor::Documents& documents, Tab& tab, editor::TabEditor& ed,
                   const SharedCell<std::string>& status);

// Ctrl+G; while open, the "Go to line" field. Enter on "42" or "42:7" puts
// the caret there and gives the editor the keyboard; an entry that is
// neither shows a short hint and changes nothing; Escape closes it.
void draw_go_to_line_bar(editor::Documents& documents, Tab& tab, editor::TabEditor& ed);

}  // namespace oak::ui
