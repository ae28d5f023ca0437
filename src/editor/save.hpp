#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/documents.hpp"
#include "util/shared_cell.hpp"

namespace oak::editor {

// What a save needs from outside the editor: the folders a link is checked
// against, where it reports, and the project steps around a main source.
struct SaveServices {
  std::vector<std::filesystem::path> open_folders;
  SharedCell<std::string> status;
  // The text a main source is written with (formatted), or none to keep it.
  std::function<std::optional<std::string>(const std::string&)> format_main_source;
  // Runs after a main source was written (the board's project files).
  std::function<void(const std::string& text, const std::filesystem::path& path)> main_source_saved;
  // "output.txt exists. Replace it?" answered with Replace.
  std::function<void()> replace_output;
  // Runs after any file was written (one the window reads, say).
  std::function<void(const std::filesystem::path& path)> file_saved;
};

// Writes the tab at `index` safely; false when it was not written. The
// window asks first, in this order, before writing through a link to a file
// outside the open folder the tab's file is under, over a file without write
// permission (root could), and over a file that another program changed
// since the tab loaded or saved it (checked again after formatting, just
// before the write). `mode` says which answers were given already. A
// failed write is reported in the status line and changes nothing else.
enum class SaveMode { ask_if_changed, link_confirmed, read_only_confirmed, overwrite };
bool save_tab(Documents& documents, std::size_t index, const SaveServices& services,
              SaveMode mode = SaveMode::ask_if_changed);

// Whether the file of `tab` no longer holds what the tab last loaded or saved.
bool changed_on_disk(const Tab& tab);

// True when `path` is a project's main source: main.rs in a folder named src.
bool is_main_source(const std::filesystem::path& path);

}  // namespace oak::editor
