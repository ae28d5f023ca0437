/*
 * Turns an ExitStatus into text. tool_output_header builds the heading and, for a failed run,
 * takes the reason from describe_exit, which looks up the signal's name in a fixed table.
 */
#include "platform/process_report.hpp"

#include <signal.h>

#include <array>
#include <utility>

namespace oak {
namespace {

std::string_view signal_name(int signal) {
  // The macros matter because numbers differ between systems: SIGUSR1 is 10 on most Linux machines
  // and 30 on macOS.
  static constexpr std::array<std::pair<int, std::string_view>, 16> kNames{{
      {SIGHUP, "SIGHUP"},
      {SIGINT, "SIGINT"},
      {SIGQUIT, "SIGQUIT"},
      {SIGILL, "SIGILL"},
      {SIGTRAP, "SIGTRAP"},
      {SIGABRT, "SIGABRT"},
      {SIGBUS, "SIGBUS"},
      {SIGFPE, "SIGFPE"},
      {SIGKILL, "SIGKILL"},
      {SIGUSR1, "SIGUSR1"},
      {SIGSEGV, "SIGSEGV"},
      {SIGUSR2, "SIGUSR2"},
      {SIGPIPE, "SIGPIPE"},
      {SIGALRM, "SIGALRM"},
      {SIGTERM, "SIGTERM"},
      {SIGSYS, "SIGSYS"},
  }};
  for (const auto& [number, name] : kNames)
    if (number == signal) return name;
  // An empty name tells describe_exit to show the number alone.
  return {};
}

}  // namespace

std::string describe_exit(const ExitStatus& status) {
  // The code counts only when no signal ended the process, which is recorded as signal 0.
  if (status.signal == 0) return "exit status " + std::to_string(status.code);
  std::string text = "killed by signal " + std::to_string(status.signal);
  if (const auto name = signal_name(status.signal); !name.empty()) {
    text += " (";
    text += name;
    text += ')';
  }
  return text;
}

std::string tool_output_header(std::string_view title, const ExitStatus& status) {
  if (status.success()) return "✅ " + std::string(title) + ":\n";
  return "❌ " + std::string(title) + " (" + describe_exit(status) + "):\n";
}

}  // namespace oak
