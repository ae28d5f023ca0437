#pragma once

#include <filesystem>
#include <string_view>

namespace oak::save_detail {

// Overwrites the existing regular file `path` with `bytes` through the file
// itself, so that it stays the same file: its other hard links see the new
// bytes, and no new entry is needed in its folder. The caller stages the
// bytes first. A write that fails part way is undone as far as the old bytes
// could be read beforehand. Gives 0, or the errno of the failure.
int write_in_place(const std::filesystem::path& path, std::string_view bytes);

}  // namespace oak::save_detail
