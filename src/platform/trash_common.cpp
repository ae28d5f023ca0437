/*
 * Holds what the trash of each system builds on: reading the environment, settling which entry is
 * meant, proposing names and renaming without overwriting. A mover first passes its entry through
 * trash_subject, then tries numbered_name candidates until rename_no_replace finds a free one.
 */
#include "platform/trash_common.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/trash.hpp"
#include "util/text.hpp"

namespace oak::platform {

namespace fs = std::filesystem;

TrashEnvironment TrashEnvironment::from_process() {
  TrashEnvironment env;
  if (const char* v = std::getenv("XDG_DATA_HOME")) env.xdg_data_home = v;
  if (const char* v = std::getenv("HOME")) env.home = v;
  return env;
}

std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
#if defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EINVAL and ENOSYS mean the flag is not supported here, so the code goes on to the plain
  // rename. Other errors are final; EEXIST in this category equals std::errc::file_exists, which
  // callers test to try the next name.
  if (errno != EINVAL && errno != ENOSYS) return {errno, std::generic_category()};
#elif defined(__APPLE__) && defined(RENAME_EXCL)
  if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return {};
  if (errno != ENOTSUP) return {errno, std::generic_category()};
#endif
  // The file system cannot do it atomically: check, then rename.
  struct stat st {};
  // lstat also finds a link whose target is gone, so such a name counts as taken.
  if (::lstat(to.c_str(), &st) == 0) return std::make_error_code(std::errc::file_exists);
  if (::rename(from.c_str(), to.c_str()) != 0) return {errno, std::generic_category()};
  return {};
}

namespace trash_detail {

Result<fs::path> trash_subject(const fs::path& entry) {
  if (entry.empty()) return Error{"no entry given"};
  std::error_code ec;
  fs::path abs = fs::absolute(entry, ec);
  if (ec) return system_error(path_display(entry), ec.value());
  const auto has_own_name = [](const fs::path& p) {
    const auto name = p.filename();
    return !name.empty() && name != "." && name != "..";
  };
  // A path such as "proj/" or "proj/.." does not end in a name, so it is resolved as a whole to
  // get one.
  if (!has_own_name(abs)) {
    abs = fs::weakly_canonical(abs, ec);
    if (ec) return system_error(path_display(entry), ec.value());
  }
  // Only the root still has no name after resolving.
  if (!has_own_name(abs)) return Error{"the file-system root cannot be moved to the trash"};
  fs::path parent = fs::weakly_canonical(abs.parent_path(), ec);
  if (ec) parent = abs.parent_path();
  return parent / abs.filename();
}

std::string numbered_name(const std::string& name, int n, bool is_folder) {
  if (n <= 1) return name;
  const auto dot = name.rfind('.');
  // A leading dot does not start an extension: ".bashrc" becomes ".bashrc.2", while "a.tar.gz"
  // becomes "a.tar.2.gz".
  if (is_folder || dot == std::string::npos || dot == 0)
    return name + "." + std::to_string(n);
  return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

Error system_error(const std::string& what, int err) {
  return Error{what + ": " + std::error_code(err, std::generic_category()).message()};
}

}  // namespace trash_detail
}  // namespace oak::platform
