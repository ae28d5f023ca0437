#pragma once

#include <cstdint>
#include <filesystem>

namespace oak {

// What a path is on disk, enough to tell that it changed: a file written
// again or replaced gets a new size, modification time or inode.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;

  // The stamp of `path` now; a path that cannot be read has exists = false.
  static FileStamp of(const std::filesystem::path& path);

  bool operator==(const FileStamp&) const = default;
};

}  // namespace oak
