#pragma once

#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace oak {

// "exit status 101", or "killed by signal 9 (SIGKILL)".
std::string describe_exit(const ExitStatus& status);

// The first line of a tool's output block: "✅ <title>:\n" when the tool
// succeeded, "❌ <title> (exit status 1):\n" when it did not, so that a
// failed run never reads as a success.
std::string tool_output_header(std::string_view title, const ExitStatus& status);

}  // namespace oak
