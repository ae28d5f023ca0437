#pragma once

#include <cstddef>

#include "editor/documents.hpp"
#include "editor/save.hpp"

namespace oak::ui {

// Closing a tab with unsaved edits asks first: "💾 Save" (or Enter) saves
// and closes, "Don't Save" closes, "Cancel" (or Escape) keeps the tab. Tabs
// without unsaved edits close at once.
void request_tab_close(editor::Documents& documents, std::size_t index);
// The questions the document set is waiting on: unsaved changes of a tab or
// of the window, a file changed on disk, a risky save.
void draw_close_prompt(editor::Documents& documents, const editor::SaveServices& save);

}  // namespace oak::ui
