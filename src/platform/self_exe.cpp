/*
 * Asks the system for the program's own path, through dyld on macOS and the /proc/self/exe link
 * elsewhere; either branch falls through to the abort on failure.
 */
#include "platform/self_exe.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#ifdef __APPLE__
#include <mach-o/dyld.h>

#include <vector>
#endif

namespace oak {

std::filesystem::path running_executable() {
#ifdef __APPLE__
  uint32_t size = 0;
  // With no room given, this call only stores the needed size.
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1);
  if (_NSGetExecutablePath(buffer.data(), &size) == 0) return std::filesystem::path(buffer.data());
#else
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return path;
#endif
  std::fputs("Error: the path of the running executable cannot be found\n", stderr);
  std::abort();
}

}  // namespace oak
