#pragma once

#include <cstddef>

namespace oak {
class MyApp;
}

namespace oak::ui {

// Closing a tab with unsaved edits asks first: "💾 Save" (or Enter) saves
// and closes, "Don't Save" closes, "Cancel" (or Escape) keeps the tab. Tabs
// without unsaved edits close at once.
void request_tab_close(MyApp& app, std::size_t index);
void draw_close_prompt(MyApp& app);

}  // namespace oak::ui
