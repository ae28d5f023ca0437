#pragma once

#include <filesystem>
#include <optional>

#include "session/window_state.hpp"

namespace oak {
class MyApp;

// Brings back what the window showed when it last ran: its folders (after
// the command line's `folder`, which stays first), its tabs with their carets and
// places, the active tab. Folders and files that are gone are left out
// with a line in the log; a state file that cannot be read is named there
// too, and the window starts afresh.
void restore_window_state(MyApp& app, const std::optional<std::filesystem::path>& folder);

// What the window shows now, apart from what the drawing code knows (panel
// sizes, the bottom view, the native window's geometry).
session::WindowState window_state_now(MyApp& app);

// "📂 Open Folder" chose `folder`: it joins the open folders (once) and
// heads the recent ones.
void add_open_folder(MyApp& app, const std::filesystem::path& folder);

}  // namespace oak
