#include "util/save_temporaries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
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

int create_save_temporary(const std::filesystem::path& target, std::string& temp) {
  const std::string prefix = (folder_of(target) / temporary_prefix(target)).string();
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(entropy()));
    temp = prefix + suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void remove_stale_save_temporaries(const std::filesystem::path& target, std::chrono::seconds age) {
  DIR* dir = ::opendir(folder_of(target).c_str());
  if (!dir) return;
  const std::string prefix = temporary_prefix(target);
  const std::time_t cutoff = std::time(nullptr) - static_cast<std::time_t>(age.count());
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kDigits || !name.starts_with(prefix) || !is_save_temporary(name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_mtime <= cutoff) stale.emplace_back(name);
  }
  // Removed after the listing, which unlinking in the middle could disturb.
  for (const std::string& name : stale) ::unlinkat(::dirfd(dir), name.c_str(), 0);
  ::closedir(dir);
}

}  // namespace save_detail
}  // namespace oak
