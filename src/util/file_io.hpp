#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace oak {

// Replaces `path` with `bytes` without ever leaving a half-written file: the
// bytes go to a temporary file in the same folder, which is flushed to disk
// and renamed over the target. An existing file keeps its permissions; a
// link keeps pointing at the file it names, which takes the bytes.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// The whole file, or the system's reason why not.
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace oak
