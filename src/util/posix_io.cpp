/*
 * Writes whole buffers to descriptors and turns errno values into Errors.
 */
#include "util/posix_io.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace oak {

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // After a short write the view shrinks, so the next call sends only the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

Error errno_error(int err) { return Error{std::strerror(err), std::error_code(err, std::generic_category())}; }

}  // namespace oak
