#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace oak::testing {

// No process `pid` runs: it is absent, or a zombie that nobody reaped yet
// (as a killed orphan may be for a moment).
bool process_gone(pid_t pid);

// No process `pid` exists at all, zombies included: it has been reaped.
bool process_reaped(pid_t pid);

// Programs that cannot start, and the errno each start reports. Writes a
// file that is not executable into `dir`; `runnable` is a program that would
// run (given a working directory that is missing).
struct StartFailure {
  const char* name;
  std::string program;
  std::filesystem::path cwd;
  int error;
};
std::vector<StartFailure> start_failures(const std::filesystem::path& dir, const std::filesystem::path& runnable);

}  // namespace oak::testing
