#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/my_app.hpp"

namespace oak::workspace {

// Opens `file` from the tree: a tab whose path equals it (component by
// component, nothing resolved) is only selected and keeps its text;
// otherwise the whole file is read into a new last tab, which is selected.
// A file that cannot be read or is not valid UTF-8 opens with empty text.
void open_file_in_tabs(std::vector<Tab>& tabs, std::optional<std::size_t>& active,
                       const std::filesystem::path& file);

}  // namespace oak::workspace
