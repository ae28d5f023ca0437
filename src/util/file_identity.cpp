#include "util/file_identity.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#if defined(__linux__) || defined(__APPLE__)
#include <sys/xattr.h>
#endif
#if defined(__APPLE__)
#include <sys/acl.h>
#endif

namespace oak::save_detail {
namespace {

// Failures that mean "not this process's to set" rather than trouble.
bool not_permitted(int err) { return err == EPERM || err == EACCES || err == ENOTSUP || err == EOPNOTSUPP; }

#if defined(__linux__) || defined(__APPLE__)

#if defined(ENOATTR)
constexpr int kNoAttribute = ENOATTR;
#else
constexpr int kNoAttribute = ENODATA;
#endif

// The attributes are read through the path, which needs no read permission
// on the file, and without following a link that might have replaced it.
#if defined(__linux__)
ssize_t list_names(const char* path, char* out, std::size_t size) { return ::llistxattr(path, out, size); }
ssize_t get_value(const char* path, const char* name, char* out, std::size_t size) {
  return ::lgetxattr(path, name, out, size);
}
int set_value(int fd, const char* name, const std::vector<char>& value) {
  return ::fsetxattr(fd, name, value.data(), value.size(), 0);
}
#else
ssize_t list_names(const char* path, char* out, std::size_t size) {
  return ::listxattr(path, out, size, XATTR_NOFOLLOW);
}
ssize_t get_value(const char* path, const char* name, char* out, std::size_t size) {
  return ::getxattr(path, name, out, size, 0, XATTR_NOFOLLOW);
}
int set_value(int fd, const char* name, const std::vector<char>& value) {
  return ::fsetxattr(fd, name, value.data(), value.size(), 0, 0);
}
#endif

// Calls `read(buffer, size)` with a buffer grown until the answer fits; the
// answer may grow between asking for its size and reading it. Gives errno.
template <class Read>
int read_sized(std::vector<char>& buffer, Read read) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return errno;
    buffer.resize(static_cast<std::size_t>(size));
    const ssize_t got = read(buffer.data(), buffer.size());
    // With an empty buffer the call only asks for the size again.
    if (got >= 0 && static_cast<std::size_t>(got) <= buffer.size()) {
      buffer.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (got < 0 && errno != ERANGE) return errno;
  }
  return ERANGE;
}

int copy_extended_attributes(const std::filesystem::path& original, int fd) {
  const char* path = original.c_str();
  std::vector<char> names;
  if (const int err = read_sized(names, [&](char* out, std::size_t size) { return list_names(path, out, size); })) {
    return not_permitted(err) || err == ENOSYS ? 0 : err;  // a file system without them has none to keep
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    const int err =
        read_sized(value, [&](char* out, std::size_t size) { return get_value(path, name.c_str(), out, size); });
    if (err == kNoAttribute || not_permitted(err)) continue;  // removed meanwhile, or not ours to read
    if (err) return err;
    if (set_value(fd, name.c_str(), value) != 0 && !not_permitted(errno)) return errno;
  }
  return 0;
}

#else

int copy_extended_attributes(const std::filesystem::path&, int) { return 0; }

#endif

#if defined(__APPLE__)
// ACLs on macOS are not among the extended attributes.
int copy_acl(const std::filesystem::path& original, int fd) {
  acl_t acl = ::acl_get_link_np(original.c_str(), ACL_TYPE_EXTENDED);
  if (!acl) return 0;  // none, or none readable
  const int err = ::acl_set_fd_np(fd, acl, ACL_TYPE_EXTENDED) == 0 || not_permitted(errno) ? 0 : errno;
  ::acl_free(acl);
  return err;
}
#else
int copy_acl(const std::filesystem::path&, int) { return 0; }  // on Linux an extended attribute
#endif

}  // namespace

int copy_file_identity(const std::filesystem::path& original, const struct stat& st, int fd) {
  // Owner first: a change of owner clears the set-id bits the mode restores.
  // Only root may give a file away; anyone may keep a group they belong to.
  // EINVAL: ids the file system cannot hold.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    if (errno != EPERM && errno != EINVAL) return errno;
    if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0 && errno != EPERM && errno != EINVAL) return errno;
  }
  if (::fchmod(fd, st.st_mode & 07777) != 0) return errno;
  // After the mode: an access ACL sets the group bits of the mode itself.
  if (const int err = copy_extended_attributes(original, fd)) return err;
  return copy_acl(original, fd);
}

}  // namespace oak::save_detail
