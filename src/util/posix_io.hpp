#pragma once

#include <string_view>

#include "util/result.hpp"

namespace oak {

// Writes all of `bytes` to `fd` from its current offset, retrying short and
// interrupted writes. Gives 0, or the errno of the write that failed.
int write_all(int fd, std::string_view bytes);

// The system's text for `err`, with the code attached.
Error errno_error(int err);

}  // namespace oak
