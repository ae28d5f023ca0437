#include "util/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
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

// The umask without changing it: another thread may be creating a file.
mode_t process_umask() {
#if defined(__linux__)
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
#endif
  static std::mutex guard;
  std::lock_guard lock(guard);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

std::optional<Error> refusal_for(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return Error{"it is a folder", std::error_code(EISDIR, std::generic_category())};
  return Error{"it is not a regular file (" + file_type_name(mode) + ")"};
}

// Where `file` lands once every link on its way is followed; a dangling
// last link gives the place a write through it would create.
std::filesystem::path landing_place(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(file, ec);
  for (int hops = 0; hops < 40; ++hops) {
    const std::filesystem::path folder = std::filesystem::weakly_canonical(path.parent_path(), ec);
    if (!ec) path = folder / path.filename();
    if (!std::filesystem::is_symlink(path, ec)) break;
    const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) break;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path.lexically_normal();
}

}  // namespace

std::string file_type_name(unsigned mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

Result<RegularRead> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  struct stat st {};
  // Looked at before the open as well: opening a device can act (a serial
  // port's open resets the board on it).
  if (::stat(path.c_str(), &st) != 0) return errno_error(errno);
  if (auto refused = refusal_for(st.st_mode)) return *refused;
  // O_NONBLOCK: a named pipe put in the file's place meanwhile opens at once
  // instead of waiting for a writer; fstat then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno_error(errno);
  const auto fail = [fd](Error error) {
    ::close(fd);
    return error;
  };
  if (::fstat(fd, &st) != 0) return fail(errno_error(errno));
  if (auto refused = refusal_for(st.st_mode)) return fail(*refused);

  RegularRead out;
  out.size = static_cast<std::uint64_t>(st.st_size);
  if (out.size > max_bytes) {
    out.more = true;
    ::close(fd);
    return out;
  }
  // A file that grows while it is read stops at one byte past the limit.
  const std::uint64_t limit = max_bytes < UINT64_MAX ? max_bytes + 1 : max_bytes;
  std::string& bytes = out.bytes;
  std::size_t have = 0;
  bytes.resize(static_cast<std::size_t>(out.size));
  for (;;) {
    if (have == bytes.size()) {
      if (have >= limit) break;
      const std::uint64_t grown = have + std::max<std::size_t>(have, 1 << 16);
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, grown)));
    }
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_error(errno));
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(have);
  out.more = have > max_bytes;
  if (out.more) out.size = std::max<std::uint64_t>(out.size, have);
  return out;
}

Status create_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path so_far;
  for (const std::filesystem::path& part : folder) {
    so_far /= part;
    if (::mkdir(so_far.c_str(), 0700) != 0 && errno != EEXIST) return errno_error(errno);
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno_error(errno);
  if (!S_ISDIR(st.st_mode)) return errno_error(ENOTDIR);
  return Ok{};
}

std::optional<std::filesystem::path> resolves_outside(const std::filesystem::path& file,
                                                      const std::filesystem::path& folder) {
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
  const std::filesystem::path landed = landing_place(file);
  const auto [stop, unused] = std::mismatch(root.begin(), root.end(), landed.begin(), landed.end());
  (void)unused;
  if (stop == root.end() && landed != root) return std::nullopt;
  return landed;
}

Status write_file_atomically(const std::filesystem::path& requested, std::string_view bytes, Flush flush) {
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

  // The temporary was made 0600 and widens only once the whole text is in
  // it: until then another user could read the new text of a private file.
  int err = write_all(fd, bytes);
  if (!err && exists && !in_place) err = save_detail::copy_file_identity(path, existing, fd);
  if (!err && !exists && ::fchmod(fd, 0666 & ~process_umask()) != 0) err = errno;
  if (!err && flush == Flush::to_disk && ::fsync(fd) != 0) err = errno;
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
  return flush == Flush::to_disk ? status_of(sync_folder(folder_of(path))) : Status(Ok{});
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
