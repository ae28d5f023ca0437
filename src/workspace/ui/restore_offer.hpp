#pragma once

namespace oak {
class MyApp;
}

namespace oak::ui {

// After a run that ended without closing cleanly: the files whose unsaved
// edits its backups hold, with "♻️ Restore unsaved edits" (into tabs, still
// unsaved) and "Discard". Escape leaves the backups for the next start.
void draw_restore_offer(MyApp& app);

}  // namespace oak::ui
