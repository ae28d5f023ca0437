/*
 * Turns one stat call, which follows links, into a stamp of the file.
 */
#include "util/file_stamp.hpp"

#include <sys/stat.h>

namespace oak {

FileStamp FileStamp::of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
#if defined(__APPLE__)
  const timespec& m = st.st_mtimespec;
#else
  const timespec& m = st.st_mtim;
#endif
  // Seconds are scaled before the fraction is added: 2 s and 5 ns give 2000000005.
  return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), std::int64_t(m.tv_sec) * 1'000'000'000 + m.tv_nsec};
}

}  // namespace oak
