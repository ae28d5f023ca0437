#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "editor/tab.hpp"
#include "util/result.hpp"

namespace oak::workspace {

// The text of a file for an editor tab, or why it cannot be one: a file
// that cannot be read, is larger than `max_bytes`, or is not text (invalid
// UTF-8, or a NUL byte) is refused, so that typing into an empty stand-in
// and saving can never wipe it. The error reads "not UTF-8 text (first bad
// byte at offset 5)" and the like.
Result<std::string> read_text_for_editing(const std::filesystem::path& file, std::uint64_t max_bytes);

// Opens `file` from the tree: a tab whose path equals it (component by
// component, nothing resolved) is only selected and keeps its text;
// otherwise the file is read into a new last tab, which is selected. A file
// read_text_for_editing refuses opens no tab; the error says why.
Status open_file_in_tabs(std::vector<Tab>& tabs, std::optional<std::size_t>& active,
                         const std::filesystem::path& file, std::uint64_t max_bytes);

// Brings back the unsaved text `text` of `file` that a backup kept: into
// the tab of that path if one is open, else into a new last tab. Either way
// the tab is selected and shows the text as unsaved against what the file
// holds now (a file that is gone or no longer text counts as empty).
void restore_in_tabs(std::vector<Tab>& tabs, std::optional<std::size_t>& active, const std::filesystem::path& file,
                     std::string text, std::uint64_t max_bytes);

}  // namespace oak::workspace
