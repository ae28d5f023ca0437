#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace oak {

// Replaces `path` with `bytes` without ever leaving a half-written file, and
// keeps the file the user knows:
// - a link keeps pointing at the file it names, which takes the bytes;
// - a file this process may not write is left alone: "the file is read-only";
// - the staged copy is its owner's alone until the whole text is in it, then
//   takes the target's mode, or the umask's for a new file;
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
// `Flush::none` skips the flushes: still whole or not at all, but a crash
// may lose it; for notes that cost nothing when lost and whose flush would
// stand in a user's way.
enum class Flush { to_disk, none };
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes, Flush flush = Flush::to_disk);

// Whether `file_name` is that of a save's temporary file, which is never
// worth showing: ".<name>.oakbench-" and eight lower-case hex digits.
bool is_save_temporary(std::string_view file_name);

// The whole file, or the system's reason why not.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// What read_regular_file found: `bytes` holds the whole file, or, when
// `more` is set, the file is larger than the limit (`size` as the system
// reports it; `bytes` then holds at most limit + 1 bytes, or none).
struct RegularRead {
  std::string bytes;
  std::uint64_t size = 0;
  bool more = false;
};

// Reads at most `max_bytes` + 1 bytes of `path` (links followed), and only
// from a regular file: a folder gives "it is a folder", a named pipe, device
// or socket "it is not a regular file (a named pipe)" and the like, without
// ever waiting on it or opening a device. Safe on the GUI thread.
Result<RegularRead> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// "a named pipe", "a character device", ... for the file type in `mode`.
std::string file_type_name(unsigned mode);

// Creates `folder` and any missing parents with mode 0700 (narrowed further
// by the umask): for state that may hold copies of private files.
Status create_private_folders(const std::filesystem::path& folder);

// When `file`, with every link on its way followed (a dangling last link
// included, since a write would create its target), lands outside `folder`
// (also resolved), the place it lands; else none.
std::optional<std::filesystem::path> resolves_outside(const std::filesystem::path& file,
                                                      const std::filesystem::path& folder);

}  // namespace oak
