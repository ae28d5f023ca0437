#pragma once

namespace oak {
class MyApp;
struct Tab;
}  // namespace oak

namespace oak::ui {

// Above the editor of a tab whose file changed on disk while it held
// unsaved edits: "File changed on disk: Reload · Keep Mine · Compare", and
// the line comparison while Compare is on.
void draw_disk_bar(MyApp& app, Tab& tab);

}  // namespace oak::ui
