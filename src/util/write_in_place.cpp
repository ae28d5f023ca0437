#include "util/write_in_place.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "util/file_io.hpp"
#include "util/posix_io.hpp"

namespace oak::save_detail {
namespace {

// Claims the disk space for `size` bytes without changing the file, so that
// a full disk shows before the first old byte is overwritten.
int reserve(int fd, std::size_t size) {
#if defined(__linux__)
  if (size == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return 0;
  return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL ? 0 : errno;  // no such claim on this file system
#else
  (void)fd;
  (void)size;
  return 0;
#endif
}

int write_from_start(int fd, std::string_view bytes) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  if (const int err = write_all(fd, bytes)) return err;
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

int write_in_place(const std::filesystem::path& path, std::string_view bytes) {
  Result<std::string> read = read_whole_file(path);
  const std::optional<std::string> old = read ? std::optional(std::move(*read)) : std::nullopt;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = reserve(fd, bytes.size());
  // Without O_TRUNC, and cut to length only after the last new byte: the
  // file is never empty, and a crash part way leaves the start of the new
  // text over the rest of the old one rather than nothing, while the staged
  // copy, when the folder could take one, still holds the whole new text.
  if (!err) {
    err = write_from_start(fd, bytes);
    if (err && old) (void)write_from_start(fd, *old);
  }
  if (::close(fd) != 0 && !err) err = errno;
  return err;
}

}  // namespace oak::save_detail
