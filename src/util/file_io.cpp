#include "util/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "util/file_identity.hpp"
#include "util/posix_io.hpp"
#include "util/save_temporaries.hpp"
#include "util/write_in_place.hpp"

namespace oak {
namespace {

using save_detail::folder_of;

// Where a save really lands: the file at the end of a chain of links, so
// the links stay links. Gives the path itself when it is no link.
std::filesystem::path final_target(std::filesystem::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) break;
    const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) break;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

bool is_refusal(int err) { return err == EACCES || err == EPERM || err == EROFS; }

Status status_of(int err) {
  if (err) return errno_error(err);
  return Ok{};
}

// Makes a rename durable: it lives in the folder, which has its own flush.
int sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;  // a folder we may not read; the rename stands anyway
  int err = ::fsync(fd) == 0 ? 0 : errno;
  if (err == EINVAL || err == EROFS) err = 0;  // file systems with nothing to flush for a folder
  ::close(fd);
  return err;
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& requested, std::string_view bytes) {
  const std::filesystem::path path = final_target(requested);
  save_detail::remove_stale_save_temporaries(path);

  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return errno_error(EISDIR);
  if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    const int err = errno;
    if (is_refusal(err)) return Error{"the file is read-only", std::error_code(err, std::generic_category())};
  }
  const bool regular = exists && S_ISREG(existing.st_mode);
  // A rename would give the file's other names the old bytes to keep.
  const bool in_place = regular && existing.st_nlink > 1;

  std::string temp;
  const int fd = save_detail::create_save_temporary(path, temp);
  if (fd < 0) {
    const int err = errno;
    // The folder takes no new entry but the file may be written: the bytes
    // in memory are the only staged copy there can be.
    if (regular && is_refusal(err)) return status_of(save_detail::write_in_place(path, bytes));
    return errno_error(err);
  }

  // The staged copy may outlive a crash; only its owner may read it.
  int err = in_place && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0 ? errno : 0;
  if (!err) err = write_all(fd, bytes);
  if (!err && exists && !in_place) err = save_detail::copy_file_identity(path, existing, fd);
  if (!err && ::fsync(fd) != 0) err = errno;
  if (!err && in_place) err = save_detail::write_in_place(path, bytes);
  // The descriptor, and with it the lock that tells other saves this
  // temporary is in use, is kept until the temporary has its final name or
  // none; the bytes are flushed already, so closing it has nothing to report.
  const auto finish = [&](int result) {
    ::close(fd);
    return status_of(result);
  };
  if (err || in_place) {
    ::unlink(temp.c_str());
    return finish(err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    return finish(err);
  }
  ::close(fd);
  return status_of(sync_folder(folder_of(path)));
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return errno_error(errno ? errno : ENOENT);
  // Read straight into the result at the size the file has now; then on
  // until the end, for a file that grew meanwhile or has no size (a pipe).
  std::string text;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > 0 && size < text.max_size()) {
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(in.gcount()));
  }
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return errno_error(errno ? errno : EIO);
  return text;
}

}  // namespace oak
