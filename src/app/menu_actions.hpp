#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace oak {
class MyApp;
struct Tab;

// "💾 Save File": formats a project's src/main.rs, writes the active tab
// safely and, for a main source, regenerates the board's project files.
// A failed write is reported in the status line and changes nothing else.
void save_active_tab(MyApp& app);
// The same for the tab at `index`; false when it was not written. The window
// asks first, in this order, before writing through a link to a file outside
// the open folder the tab's file is under, over a file without write
// permission (root could), and over a file that another program changed
// since the tab loaded or saved it (checked again after formatting, just
// before the write). `mode` says which answers were given already.
enum class SaveMode { ask_if_changed, link_confirmed, read_only_confirmed, overwrite };
bool save_tab(MyApp& app, std::size_t index, SaveMode mode = SaveMode::ask_if_changed);

// Whether the file of `tab` no longer holds what the tab last loaded or saved.
bool changed_on_disk(const Tab& tab);

// True when `path` is a project's main source: main.rs in a folder named src.
bool is_main_source(const std::filesystem::path& path);

// "💾 Save Output to File": the output log to output.txt in the working
// directory, opened as a new tab. An existing output.txt is replaced only
// when `replace` (the window asks first); a link there is never written.
void save_output_to_file(MyApp& app, bool replace = false);

// "📥 Paste to Current File": appends `text` to the active tab.
void paste_to_active_tab(MyApp& app, const std::string& text);

// "📂 Open Folder" after the user chose `folder`: shown in this window when
// no folder is open, otherwise opened in a new instance of the program.
void open_folder(MyApp& app, const std::filesystem::path& folder);

}  // namespace oak
