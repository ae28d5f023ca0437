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
// The same for the tab at `index`; false when it was not written. A file
// that another program changed since the tab loaded or saved it is not
// overwritten unless `mode` says so: the window asks first.
enum class SaveMode { ask_if_changed, overwrite };
bool save_tab(MyApp& app, std::size_t index, SaveMode mode = SaveMode::ask_if_changed);

// Whether the file of `tab` no longer holds what the tab last loaded or saved.
bool changed_on_disk(const Tab& tab);

// True when `path` is a project's main source: main.rs in a folder named src.
bool is_main_source(const std::filesystem::path& path);

// "💾 Save Output to File": the output log to output.txt in the working
// directory, opened as a new tab.
void save_output_to_file(MyApp& app);

// "📥 Paste to Current File": appends `text` to the active tab.
void paste_to_active_tab(MyApp& app, const std::string& text);

// "📂 Open Folder" after the user chose `folder`: shown in this window when
// no folder is open, otherwise opened in a new instance of the program.
void open_folder(MyApp& app, const std::filesystem::path& folder);

}  // namespace oak
