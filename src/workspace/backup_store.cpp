/*
 * Keeps copies of unsaved text on disk, one folder per run and one file per tab, and finds those
 * that ended runs left. The first write makes the folder and takes a lock in it, which the store
 * holds until remove_all or its destructor. left_behind tries the same lock on each run folder:
 * where it succeeds, the lock passes to the LeftBackups that carries the decoded files.
 */
#include "workspace/backup_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>

#include "util/file_io.hpp"
#include "util/posix_io.hpp"

namespace oak::workspace {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "OAKBENCH BACKUP 1\n";
constexpr std::string_view kRunPrefix = "run-";
constexpr std::string_view kSuffix = ".backup";
constexpr char kLockName[] = "lock";

// "OAKBENCH BACKUP 1\n<path bytes> <text bytes>\n<path><text>": the lengths
// tell a backup cut short by a crash from a whole one.
std::string encode(const fs::path& file, std::string_view text) {
  // File /a with the text hi gives "2 2\n/ahi" after the first line; the lengths count bytes, so
  // neither part needs escaping.
  const std::string& path = file.native();
  std::string out(kMagic);
  out += std::to_string(path.size()) + " " + std::to_string(text.size()) + "\n";
  out += path;
  out += text;
  return out;
}

std::optional<Backup> decode(std::string_view bytes) {
  if (bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  bytes.remove_prefix(kMagic.size());
  std::size_t path_size = 0, text_size = 0;
  const char* end = bytes.data() + bytes.size();
  // from_chars stops at the given end, so the bytes need no terminator; each number must be
  // followed by its separator, or the file is refused.
  auto [after_path, e1] = std::from_chars(bytes.data(), end, path_size);
  if (e1 != std::errc() || after_path == end || *after_path != ' ') return std::nullopt;
  auto [after_text, e2] = std::from_chars(after_path + 1, end, text_size);
  if (e2 != std::errc() || after_text == end || *after_text != '\n') return std::nullopt;
  const std::string_view body(after_text + 1, static_cast<std::size_t>(end - after_text - 1));
  // The size test comes before the subtraction, which would wrap around for a path longer than the
  // body. The sum must match exactly, so missing and extra bytes both refuse the file.
  if (path_size == 0 || path_size > body.size() || body.size() - path_size != text_size) return std::nullopt;
  return Backup{fs::path(std::string(body.substr(0, path_size))), std::string(body.substr(path_size))};
}

// The run folder's lock, taken without waiting; -1 when another run holds it.
int take_lock(const fs::path& folder) {
  const int fd = ::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // The system drops a flock when its last descriptor closes, also when the process crashes, so a
  // lock file left on disk does not block later runs.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string random_suffix() {
  std::random_device device;
  const std::uint64_t value = (std::uint64_t(device()) << 32) ^ device();
  // Sixteen hex digits and the closing null.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value));
  return hex;
}

}  // namespace

LeftBackups::LeftBackups(fs::path folder, int lock_fd, std::vector<Backup> backups)
    : folder_(std::move(folder)), lock_fd_(lock_fd), backups_(std::move(backups)) {}

// Leaves -1 in the source so that its destructor does not close the lock now held here.
LeftBackups::LeftBackups(LeftBackups&& other) noexcept
    : folder_(std::move(other.folder_)), lock_fd_(std::exchange(other.lock_fd_, -1)),
      backups_(std::move(other.backups_)) {}

LeftBackups::~LeftBackups() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void LeftBackups::discard() {
  std::error_code ec;
  // Only the folder and the texts go here; the lock's descriptor stays open until destruction.
  fs::remove_all(folder_, ec);
  backups_.clear();
}

BackupStore::BackupStore(fs::path root) : root_(std::move(root)) {}

BackupStore::~BackupStore() {
  // The folder stays: backups not removed by then are what left_behind finds later.
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

Status BackupStore::open_folder() {
  if (!folder_.empty()) return Ok{};
  std::error_code ec;
  // Backups hold unsaved work of any file the user opened: theirs alone.
  if (Status made = create_private_folders(root_); !made)
    return Error{"cannot make " + root_.string() + ": " + made.error().message, made.error().code};
  const fs::path folder = root_ / (std::string(kRunPrefix) + std::to_string(::getpid()) + "-" + random_suffix());
  if (::mkdir(folder.c_str(), 0700) != 0) {
    const int err = errno;
    return Error{"cannot make " + folder.string() + ": " + std::strerror(err),
                 std::error_code(err, std::generic_category())};
  }
  const int fd = take_lock(folder);
  if (fd < 0) {
    const int err = errno;
    fs::remove_all(folder, ec);
    return errno_error(err);
  }
  // Set only once the lock is held, so that after a failure the next write starts over with a new
  // folder name.
  folder_ = folder;
  lock_fd_ = fd;
  return Ok{};
}

Status BackupStore::write(std::uint64_t tab_id, const fs::path& file, std::string_view text) {
  if (Status opened = open_folder(); !opened) return opened;
  // Named by tab, so a later write replaces that tab's earlier backup.
  return write_file_atomically(folder_ / (std::to_string(tab_id) + std::string(kSuffix)), encode(file, text));
}

void BackupStore::remove(std::uint64_t tab_id) {
  if (folder_.empty()) return;
  std::error_code ec;
  fs::remove(folder_ / (std::to_string(tab_id) + std::string(kSuffix)), ec);
}

void BackupStore::remove_all() {
  if (folder_.empty()) return;
  std::error_code ec;
  fs::remove_all(folder_, ec);
  ::close(lock_fd_);
  lock_fd_ = -1;
  // An empty name makes the next write open a fresh folder.
  folder_.clear();
}

std::vector<LeftBackups> BackupStore::left_behind(const fs::path& root) {
  std::vector<LeftBackups> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kRunPrefix, 0) != 0 || !entry.is_directory(ec)) continue;
    const int fd = take_lock(entry.path());
    if (fd < 0) continue;  // a live run's, or not ours to read
    std::vector<Backup> backups;
    for (const auto& file : fs::directory_iterator(entry.path(), ec)) {
      const std::string file_name = file.path().filename().string();
      if (file_name.size() <= kSuffix.size() || file_name.substr(file_name.size() - kSuffix.size()) != kSuffix) continue;
      if (auto bytes = read_whole_file(file.path()))
        if (auto backup = decode(*bytes)) backups.push_back(std::move(*backup));
    }
    // Takes over the lock's descriptor, so the continue below closes it through the destructor.
    LeftBackups left(entry.path(), fd, std::move(backups));
    if (left.backups().empty()) {
      left.discard();
      continue;
    }
    found.push_back(std::move(left));
  }
  return found;
}

}  // namespace oak::workspace
