#include "support/processes.hpp"

#include <signal.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace oak::testing {

bool process_gone(pid_t pid) {
#ifdef __linux__
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
#else
  return process_reaped(pid);
#endif
}

bool process_reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace oak::testing
