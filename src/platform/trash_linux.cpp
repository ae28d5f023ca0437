// The freedesktop.org trash: $XDG_DATA_HOME/Trash for the home file system,
// $topdir/.Trash/$uid or $topdir/.Trash-$uid on other file systems.
#if !defined(__APPLE__)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>

#include "platform/trash.hpp"
#include "platform/trash_common.hpp"
#include "util/text.hpp"

namespace oak::platform {

namespace fs = std::filesystem;
using trash_detail::system_error;

namespace {

struct TrashDir {
  fs::path dir;        // holds files/ and info/
  fs::path path_base;  // origins are recorded relative to this; empty: absolute
};

// An absolute XDG_DATA_HOME wins; otherwise a HOME of /home/u gives /home/u/.local/share/Trash.
std::optional<fs::path> home_trash_dir(const TrashEnvironment& env) {
  // Relative or empty values are invalid and ignored.
  if (env.xdg_data_home && !env.xdg_data_home->empty() && fs::path(*env.xdg_data_home).is_absolute())
    return fs::path(*env.xdg_data_home) / "Trash";
  if (env.home && !env.home->empty()) return fs::path(*env.home) / ".local/share/Trash";
  return std::nullopt;
}

// Makes `dir` (and missing folders above it) private to the user.
bool make_private_dirs(const fs::path& dir) {
  struct stat st {};
  // lstat does not follow a link, so a link in this place fails even when it points to a folder.
  if (::lstat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (dir.has_parent_path() && dir.parent_path() != dir && !make_private_dirs(dir.parent_path()))
    return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool make_trash_layout(const fs::path& dir) {
  return make_private_dirs(dir / "files") && make_private_dirs(dir / "info");
}

std::optional<dev_t> device_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return st.st_dev;
}

// The highest folder above `subject` that is still on its file system.
fs::path top_directory(const fs::path& subject, dev_t device) {
  // For /media/disk/a/b.txt with a disk mounted at /media/disk the walk starts at /media/disk/a,
  // moves up to /media/disk, and stops there because /media is on another device. A folder that
  // stat cannot read also stops it, since an empty optional differs from a device number.
  fs::path top = subject.parent_path();
  while (top.has_relative_path()) {
    const fs::path up = top.parent_path();
    if (device_of(up) != device) break;
    top = up;
  }
  return top;
}

// $topdir/.Trash/$uid, usable only below a shared .Trash that is a real
// folder with the sticky bit set.
std::optional<TrashDir> shared_top_trash(const fs::path& top, uid_t uid) {
  struct stat st {};
  const fs::path shared = top / ".Trash";
  if (::lstat(shared.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_ISVTX))
    return std::nullopt;
  const fs::path own = shared / std::to_string(uid);
  // EEXIST does not tell what is there, so the lstat below checks that it is a real folder owned
  // by this user.
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (::lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return std::nullopt;
  if (!make_trash_layout(own)) return std::nullopt;
  return TrashDir{own, top};
}

// $topdir/.Trash-$uid, made if missing; used only when it is the user's own
// private folder.
std::optional<TrashDir> private_top_trash(const fs::path& top, uid_t uid) {
  const fs::path own = top / (".Trash-" + std::to_string(uid));
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat st {};
  // Mode 0755 is refused, as 0755 & 077 leaves 055; a folder just made with 0700 passes.
  if (::lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
      (st.st_mode & 077) != 0)
    return std::nullopt;
  if (!make_trash_layout(own)) return std::nullopt;
  return TrashDir{own, top};
}

std::string deletion_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  ::localtime_r(&now, &local);
  char buf[32];
  // Local time without a zone; the 19 characters and the terminating zero fit in the 32 bytes.
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  return buf;
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take just part of the text, so the rest is sent from where it stopped; an
    // interrupted call is repeated.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Claims a name by creating its info file, then renames the entry into files/. After a failed
// rename the info file is unlinked again, so that no record stays behind for an entry that was not
// moved.
Result<fs::path> move_into(const TrashDir& trash, const fs::path& subject, bool is_folder) {
  const std::string name = subject.filename().native();
  // With the base /media/disk, /media/disk/a/b.txt is recorded as a/b.txt, which stays right when
  // the disk is mounted elsewhere.
  const fs::path origin = trash.path_base.empty() ? subject : subject.lexically_relative(trash.path_base);
  const std::string info_text = "[Trash Info]\nPath=" + percent_encode_path(origin.native()) +
                                "\nDeletionDate=" + deletion_date() + "\n";
  for (int n = 1; n < 100000; ++n) {
    const std::string candidate = trash_detail::numbered_name(name, n, is_folder);
    const fs::path info = trash.dir / "info" / (candidate + ".trashinfo");
    const fs::path target = trash.dir / "files" / candidate;
    // The info file is made first: creating it exclusively claims the name.
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // The name is taken: main.rs is followed by main.2.rs.
      if (errno == EEXIST) continue;
      return system_error("cannot write to the trash " + path_display(trash.dir), errno);
    }
    const bool written = write_all(fd, info_text);
    // close is checked as well, because some file systems report a failed write only there.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
      const int err = errno;
      ::unlink(info.c_str());
      return system_error("cannot write to the trash " + path_display(trash.dir), err);
    }
    const std::error_code moved = rename_no_replace(subject, target);
    if (!moved) return target;
    ::unlink(info.c_str());
    // files/ can hold an entry that has no info file; the claim is given up and the next number
    // tried.
    if (moved == std::errc::file_exists) continue;
    return system_error("cannot move " + path_display(subject) + " to the trash", moved.value());
  }
  return Error{"no free name for " + path_display(subject) + " in the trash"};
}

}  // namespace

Result<fs::path> move_to_trash(const fs::path& entry, const TrashEnvironment& env) {
  auto subject = trash_detail::trash_subject(entry);
  if (!subject) return subject.error();
  struct stat st {};
  // lstat gives the device of a link itself rather than of its target, and it is the link that
  // gets renamed.
  if (::lstat(subject->c_str(), &st) != 0) return system_error(path_display(entry), errno);
  const bool is_folder = S_ISDIR(st.st_mode);

  const auto home_trash = home_trash_dir(env);
  if (!home_trash) return Error{"no home folder for the trash (HOME is not set)"};
  // The folder must exist before its device can be compared, so the home trash is made even for an
  // entry on another file system.
  if (!make_trash_layout(*home_trash))
    return Error{"the trash " + path_display(*home_trash) + " cannot be created"};
  if (device_of(*home_trash) == st.st_dev) return move_into({*home_trash, {}}, *subject, is_folder);

  const uid_t uid = ::getuid();
  const fs::path top = top_directory(*subject, st.st_dev);
  auto trash = shared_top_trash(top, uid);
  if (!trash) trash = private_top_trash(top, uid);
  // rename cannot cross file systems, so a trash folder on another device is of no use here.
  if (!trash || device_of(trash->dir) != st.st_dev)
    return Error{path_display(entry) + " is on a file system without a usable trash; nothing was deleted"};
  return move_into(*trash, *subject, is_folder);
}

}  // namespace oak::platform

#endif  // !__APPLE__
