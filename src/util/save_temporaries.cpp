#include "util/save_temporaries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include "util/file_io.hpp"

namespace oak {
namespace {

constexpr std::string_view kMarker = ".oakbench-";
constexpr std::size_t kDigits = 8;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::string temporary_prefix(const std::filesystem::path& target) {
  return "." + target.filename().string() + std::string(kMarker);
}

}  // namespace

bool is_save_temporary(std::string_view file_name) {
  // A dot, at least one character of the target's name, the marker, the digits.
  if (file_name.size() < 2 + kMarker.size() + kDigits || file_name.front() != '.') return false;
  const std::string_view digits = file_name.substr(file_name.size() - kDigits);
  if (!std::all_of(digits.begin(), digits.end(), is_lower_hex)) return false;
  return file_name.substr(file_name.size() - kDigits - kMarker.size(), kMarker.size()) == kMarker;
}

namespace save_detail {

std::filesystem::path folder_of(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// True when `fd`, just locked, is still the file named `path`: a save that
// cleared stale temporaries may have removed the name between our open and
// our lock.
bool still_named(int fd, const std::string& path) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

int create_save_temporary(const std::filesystem::path& target, std::string& temp) {
  const std::string prefix = (folder_of(target) / temporary_prefix(target)).string();
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(entropy()));
    temp = prefix + suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (still_named(fd, temp)) return fd;
    } else if (errno != EWOULDBLOCK) {
      return fd;  // a file system without locks, where no save removes another's temporary
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

void remove_stale_save_temporaries(const std::filesystem::path& target) {
  DIR* dir = ::opendir(folder_of(target).c_str());
  if (!dir) return;
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(dir))
    if (is_save_temporary(entry->d_name)) candidates.emplace_back(entry->d_name);
  // Removed after the listing, which unlinking in the middle could disturb.
  // A running save holds its temporary locked; one nobody holds was left by
  // a save that was killed. Unlinked while we hold the lock, so a save that
  // opens it meanwhile sees the name gone and picks another.
  for (const std::string& name : candidates) {
    const int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(::dirfd(dir), name.c_str(), 0);
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace save_detail
}  // namespace oak
