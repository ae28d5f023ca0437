#pragma once

#include <cstdint>
#include <string>

#include "editor/documents.hpp"
#include "util/shared_cell.hpp"
#include "workspace/hot_exit.hpp"

namespace oak::ui {

// After a run that ended without closing cleanly: the files whose unsaved
// edits its backups hold, with "♻️ Restore unsaved edits" (into tabs, still
// unsaved) and "Discard". Escape leaves the backups for the next start.
void draw_restore_offer(workspace::HotExit& hot_exit, editor::Documents& documents, std::uint64_t max_open_bytes,
                        const SharedCell<std::string>& status);

}  // namespace oak::ui
