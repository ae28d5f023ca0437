#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace oak::save_detail {

// Gives the new file open as `fd` what made `original` (whose status is
// `st`) the file it was: owner and group, mode, and extended attributes,
// POSIX ACLs among them. What the process may not set is left as the new
// file has it. Gives 0, or the errno of any other failure.
int copy_file_identity(const std::filesystem::path& original, const struct stat& st, int fd);

}  // namespace oak::save_detail
