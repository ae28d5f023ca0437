#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace oak {

// Replaces `path` with `bytes` without ever leaving a half-written file, and
// keeps the file the user knows:
// - a link keeps pointing at the file it names, which takes the bytes;
// - a file this process may not write is left alone: "the file is read-only";
// - mostly the bytes go to a temporary file beside the target, flushed to
//   disk, given the target's owner, group, mode and extended attributes (ACLs
//   included, as far as the process may set them) and renamed over it, and
//   the folder is flushed so the rename outlasts a crash;
// - a file with other hard links, or in a folder that takes no new entries,
//   is written through itself once the bytes are staged, so it stays the
//   same file for every name it has; a crash during that write can leave a
//   mix, and then the staged copy beside it (when the folder took one) holds
//   the whole new text until the next save in that folder.
// Temporary files that killed saves left in the folder (those no running
// save holds locked) are removed.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Whether `file_name` is that of a save's temporary file, which is never
// worth showing: ".<name>.oakbench-" and eight lower-case hex digits.
bool is_save_temporary(std::string_view file_name);

// The whole file, or the system's reason why not.
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace oak
