// The user's Trash on macOS: ~/.Trash for the start-up volume. Entries on
// other volumes are refused rather than deleted.
#if defined(__APPLE__)

#include <sys/stat.h>

#include <cerrno>

#include "platform/trash.hpp"
#include "platform/trash_common.hpp"
#include "util/text.hpp"

namespace oak::platform {

namespace fs = std::filesystem;
using trash_detail::system_error;

// Renames the entry straight into ~/.Trash, with no record of its origin written here. It returns
// the new path, which can carry a number if the name was taken.
Result<fs::path> move_to_trash(const fs::path& entry, const TrashEnvironment& env) {
  auto subject = trash_detail::trash_subject(entry);
  if (!subject) return subject.error();
  struct stat st {};
  if (::lstat(subject->c_str(), &st) != 0) return system_error(path_display(entry), errno);
  if (!env.home || env.home->empty()) return Error{"no home folder for the trash (HOME is not set)"};

  const fs::path trash = fs::path(*env.home) / ".Trash";
  struct stat trash_st {};
  // stat follows links, so a .Trash that links to a folder is accepted. The folder is not created
  // when missing.
  if (::stat(trash.c_str(), &trash_st) != 0 || !S_ISDIR(trash_st.st_mode))
    return Error{"the trash " + path_display(trash) + " cannot be found"};
  // A rename works only within one volume, so this is settled before any attempt.
  if (trash_st.st_dev != st.st_dev)
    return Error{path_display(entry) + " is on another volume than the trash; nothing was deleted"};

  const std::string name = subject->filename().native();
  for (int n = 1; n < 100000; ++n) {
    // If "a.txt" is taken, "a.2.txt" comes next; a folder "v1.2" becomes "v1.2.2".
    const fs::path target = trash / trash_detail::numbered_name(name, n, S_ISDIR(st.st_mode));
    const std::error_code moved = rename_no_replace(*subject, target);
    if (!moved) return target;
    // Only a taken name is worth another number; other errors would recur.
    if (moved != std::errc::file_exists)
      return system_error("cannot move " + path_display(entry) + " to the trash", moved.value());
  }
  return Error{"no free name for " + path_display(entry) + " in the trash"};
}

}  // namespace oak::platform

#endif  // __APPLE__
