#pragma once

#include <filesystem>

namespace oak {

// The path of the running executable. Aborts the program when the system
// cannot tell it: nothing sensible can be started instead.
std::filesystem::path running_executable();

}  // namespace oak
