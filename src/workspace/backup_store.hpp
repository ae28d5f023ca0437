#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace oak::workspace {

// The text of one tab as a backup kept it.
struct Backup {
  std::filesystem::path file;  // the tab's path
  std::string text;
};

// Backups that a run left behind when it ended without closing cleanly (a
// crash, a kill, a power cut). Holds that run's folder locked, so that two
// windows starting at once never offer the same backups; the lock goes with
// this object.
class LeftBackups {
 public:
  LeftBackups(std::filesystem::path folder, int lock_fd, std::vector<Backup> backups);
  ~LeftBackups();
  LeftBackups(LeftBackups&&) noexcept;
  LeftBackups& operator=(LeftBackups&&) = delete;
  LeftBackups(const LeftBackups&) = delete;

  const std::vector<Backup>& backups() const { return backups_; }
  // Deletes the folder: its backups were restored or are not wanted.
  void discard();

 private:
  std::filesystem::path folder_;
  int lock_fd_ = -1;
  std::vector<Backup> backups_;
};

// Copies of the text of tabs with unsaved edits, one file per tab, in a
// folder of this run's own under `root` (made with the first backup) that
// stays locked while the run lives. A folder whose lock is free belongs to
// a run that ended without a clean close. Not thread-safe: one user at a
// time.
class BackupStore {
 public:
  explicit BackupStore(std::filesystem::path root);
  ~BackupStore();
  BackupStore(const BackupStore&) = delete;
  BackupStore& operator=(const BackupStore&) = delete;

  // Replaces the backup of tab `tab_id` whole: a crash mid-write leaves the
  // previous backup.
  Status write(std::uint64_t tab_id, const std::filesystem::path& file, std::string_view text);
  void remove(std::uint64_t tab_id);
  // A clean close: this run's folder goes.
  void remove_all();

  // The backups of every run under `root` that ended without a clean close,
  // each run's folder locked for the caller. Backups that are cut short or
  // garbled are skipped; a folder with nothing readable left is removed.
  static std::vector<LeftBackups> left_behind(const std::filesystem::path& root);

 private:
  Status open_folder();

  std::filesystem::path root_;
  std::filesystem::path folder_;  // empty until the first backup
  int lock_fd_ = -1;
};

}  // namespace oak::workspace
