#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace oak {

namespace detail {
class ProcessRun;
}  // namespace detail

enum class OutputStream { Out, Err };

// What becomes of a child's standard output or standard error.
enum class OutputMode { Capture, Discard };

// How a process ended. `signal` is non-zero when a signal ended it; `code`
// is meaningful only otherwise.
struct ExitStatus {
  int code = 0;
  int signal = 0;

  bool success() const { return signal == 0 && code == 0; }
};

// A way to end a running process and everything it started, from any thread.
// One control serves one run.
class ProcessControl {
 public:
  explicit ProcessControl(std::chrono::milliseconds grace = std::chrono::seconds(2)) : grace_(grace) {}
  ProcessControl(const ProcessControl&) = delete;
  ProcessControl& operator=(const ProcessControl&) = delete;

  // Sends SIGTERM to the process group at once; the runner follows with
  // SIGKILL when the group has not ended after the grace period. Stopping
  // before the process starts keeps it from starting. Never blocks.
  void stop();

  bool stop_requested() const;

  // True while a started process is attached to this control.
  bool running() const;

 private:
  friend class detail::ProcessRun;

  mutable std::mutex mutex_;
  int group_ = 0;
  bool stop_requested_ = false;
  std::chrono::steady_clock::time_point stop_time_;
  std::chrono::milliseconds grace_;
};

// One program to run. The program is looked up on the search path (PATH of
// this process) unless it contains a '/'. It is started with the argument
// vector below (never through a shell), in a process group of its own, with
// no file descriptors but its three standard streams.
struct ProcessSpec {
  std::string program;
  std::vector<std::string> args;  // after the program name
  // Empty: this process's working directory.
  std::filesystem::path working_directory;
  // Added to (or replacing in) the inherited environment.
  std::vector<std::pair<std::string, std::string>> extra_env;
  // None: standard input is the null device. Otherwise these bytes are fed
  // through a pipe while the output is read, then the pipe is closed.
  std::optional<std::string> stdin_bytes;
  OutputMode stdout_mode = OutputMode::Capture;
  OutputMode stderr_mode = OutputMode::Capture;
  // Bytes kept of each captured stream; zero keeps all. Beyond it the middle
  // gives way to a line "… N bytes dropped …" (append_within), so a program
  // that prints without end costs bounded memory. `on_output` still sees
  // every piece.
  std::size_t max_kept_bytes = 0;

  // Called on the calling thread with each captured piece as it arrives (the
  // piece is captured all the same).
  std::function<void(OutputStream, std::string_view)> on_output;
  // Called on the calling thread about every `tick_interval` while the
  // process runs (for flushing throttled live output).
  std::function<void()> on_tick;
  std::chrono::milliseconds tick_interval{100};

  // Optional handle through which another thread can stop the run.
  std::shared_ptr<ProcessControl> control;

  // When set, a process still running after this long is left to run on its
  // own (one process-wide owner drains its output and reaps it when it ends),
  // and the run returns with what it printed so far. For launchers that may
  // stay up for a long time.
  std::optional<std::chrono::milliseconds> leave_running_after;
};

struct ProcessOutput {
  std::string out;  // captured bytes, not decoded
  std::string err;
  ExitStatus status;
  bool stopped = false;       // ProcessControl::stop() came before the end
  bool left_running = false;  // `leave_running_after` passed; no status
};

// The system's text for an errno value ("No such file or directory").
std::string system_error_text(int error_number);

// Takes the variable `name` out of this process's environment, so that no
// child process started afterwards inherits it. For secrets read at start-up,
// before any other thread runs.
void withhold_from_children(const std::string& name);

// Runs the program to its end (or until stopped or left running). The error,
// when the program cannot be started, is the system's text for the reason
// ("No such file or directory", "Permission denied", ...).
Result<ProcessOutput> run_process(const ProcessSpec& spec);

}  // namespace oak
