#pragma once

#include "editor/documents.hpp"

namespace oak::ui {

// Above the editor of a tab whose file changed on disk while it held
// unsaved edits: "File changed on disk: Reload · Keep Mine · Compare", and
// the line comparison while Compare is on.
void draw_disk_bar(editor::Documents& documents, Tab& tab);

}  // namespace oak::ui
