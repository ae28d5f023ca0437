#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace oak::workspace {

struct RestoreOutcome {
  std::string restored;  // the content now in the file
};

// One kept version, without its content.
struct VersionEntry {
  std::uint64_t number;
  std::filesystem::file_time_type kept_at;
  // The prompt whose answer this content was, when that is known.
  std::string prompt;
  // Its build's result ("✅", "❌ 3 errors") when one ran on it.
  std::string build;
};

// Earlier contents of files that generated code replaces, so that they can
// be put back. Each file has a folder of its own under the root, named after
// the file and a hash of its path, holding a text file `path` (the file's
// path, for a human who looks) and the versions as 000001, 000002, ...; a
// new version takes the number after the highest present, so numbers never
// go back, not even after the oldest were pruned. Folders are made 0700 and
// versions 0600: they copy files that may be private. Two processes may
// record into one history at once; each version takes a number of its own.
//
// A version may have a note beside it, NNNNNN.prompt, holding the prompt
// whose answer it was: note_origin() tells the history which prompt the
// file's current content answers (in a file `origin`: a hash of the content,
// a line break, the prompt), and the note is written when that content is
// recorded. note_build() does the same for a build's result (NNNNNN.build).
// Readers that know no notes see only the versions.
//
// A file is known by its absolute path with links resolved, so two
// spellings of one file share one history.
//
// One FileHistory is used from one thread at a time (the request task's
// worker records; Restore runs on the GUI thread, a read and a write of one
// source file); nothing inside locks.
class FileHistory {
 public:
  // Versions kept per file; the oldest go first.
  static constexpr std::size_t kMaxVersions = 20;
  // Versions, and files restored over, larger than this are not read.
  static constexpr std::uint64_t kMaxFileBytes = 256ull * 1024 * 1024;

  // `root` is e.g. state_directory(env) / "history"; nothing is created
  // until a version is recorded.
  explicit FileHistory(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  // The folder that holds `file`'s history, whether or not any exists yet.
  Result<std::filesystem::path> folder_for(const std::filesystem::path& file) const;

  // Keeps `content` as the newest version of `file`, unless it is byte-equal
  // to the newest version already kept.
  Status record(const std::filesystem::path& file, std::string_view content);

  // Remembers that `content`, now in `file`, answers `prompt`.
  Status note_origin(const std::filesystem::path& file, std::string_view content, std::string_view prompt);
  // Remembers that a build of `content`, now in `file`, gave `verdict`.
  Status note_build(const std::filesystem::path& file, std::string_view content, std::string_view verdict);

  // The kept versions of `file`, oldest first, without their contents.
  Result<std::vector<VersionEntry>> entries(const std::filesystem::path& file) const;
  // The content of version `number` of `file`.
  Result<std::string> version(const std::filesystem::path& file, std::uint64_t number,
                              std::uint64_t max_bytes = kMaxFileBytes) const;
  // Puts version `number` back into `file`; the current content is recorded
  // first when it is not the newest version, so this too can be undone.
  Result<RestoreOutcome> restore(const std::filesystem::path& file, std::uint64_t number,
                                 std::uint64_t max_bytes = kMaxFileBytes);

  // The kept contents of `file`, oldest first; empty when it has no history.
  Result<std::vector<std::string>> versions(const std::filesystem::path& file) const;

  // Puts back what `file` held before its current content, one step further
  // back per call. The current content (empty for a missing file, which the
  // restore recreates) is recorded first when it is not kept yet, so the
  // restore can itself be walked back. The version put back is the nearest
  // one older than the newest copy of the current content that differs from
  // it. When there is none, gives the error "no earlier version of <file
  // name> is kept" and leaves the file alone. Reads no file larger than
  // `max_bytes` and none that is not a regular file: it runs on the GUI
  // thread.
  Result<RestoreOutcome> restore_previous(const std::filesystem::path& file,
                                          std::uint64_t max_bytes = kMaxFileBytes);

 private:
  Result<std::vector<std::string>> versions_within(const std::filesystem::path& file, std::uint64_t max_bytes) const;

  std::filesystem::path root_;
};

}  // namespace oak::workspace
