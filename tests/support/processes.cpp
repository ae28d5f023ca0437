/*
 * Tells tests whether a process has ended, and lists ways a program start can fail with the errno
 * expected for each.
 */
#include "support/processes.hpp"

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace oak::testing {

bool process_gone(pid_t pid) {
#ifdef __linux__
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  // The name may hold a ')' too, as in "7 (a) b) Z 1", so the last one counts; the state stands
  // two characters on, Z for a zombie.
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
#else
  return process_reaped(pid);
#endif
}

// Signal 0 only checks the pid; a zombie still counts as existing.
bool process_reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

std::vector<StartFailure> start_failures(const std::filesystem::path& dir, const std::filesystem::path& runnable) {
  // A plain new file has no execute permission, hence EACCES below.
  std::ofstream(dir / "not-executable") << "#!/bin/sh\necho hi\n";
  return {
      {"missing program on PATH", "oak-no-such-program-xyz", {}, ENOENT},
      {"missing program by path", (dir / "absent").string(), {}, ENOENT},
      {"missing working directory", runnable.string(), dir / "no-such-folder", ENOENT},
      {"not executable", (dir / "not-executable").string(), {}, EACCES},
  };
}

}  // namespace oak::testing
