#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process.hpp"
#include "util/result.hpp"

namespace oak {

namespace detail {
class SessionCore;
}  // namespace detail

// One program to start. As for run_process: looked up on PATH unless it
// contains a '/', started with this argument vector (never through a shell),
// in a process group of its own, with no descriptors but its three standard
// streams.
struct ProcessCommand {
  std::string program;
  std::vector<std::string> args;  // after the program name
  // Empty: this process's working directory.
  std::filesystem::path working_directory;
  // Added to (or replacing in) the inherited environment.
  std::vector<std::pair<std::string, std::string>> extra_env;
};

// Both are called on the session's own reader thread, never at the same time.
// They may call write(), close_stdin(), stop(), running() and pid(), but not
// wait() or the destructor, and must not throw. A write() from a callback
// holds the reader while it waits for room: a child that stops reading until
// its own output is read would wait for ever, so large replies belong on
// another thread.
struct SessionCallbacks {
  // Each piece as it arrives; the order holds within a stream, not between
  // the two. A slow callback holds the child up once its pipe is full.
  std::function<void(OutputStream, std::string_view)> on_output;
  // Once, after the child has ended and both streams are drained; nothing
  // is delivered after it.
  std::function<void(ExitStatus)> on_exit;
};

// A running program with a conversation on its standard streams (a language
// server, an emulator): standard input stays open for write() until
// close_stdin() or stop(); standard output and error are read by one thread
// that the session owns and joins.
class ProcessSession {
 public:
  static constexpr std::chrono::milliseconds kDefaultGrace{2000};

  // The error, when the program cannot be started, is the system's text for
  // the reason ("No such file or directory", ...).
  static Result<ProcessSession> start(const ProcessCommand& command, SessionCallbacks callbacks);

  ProcessSession(ProcessSession&& other) noexcept;
  ProcessSession& operator=(ProcessSession&& other) noexcept;
  ProcessSession(const ProcessSession&) = delete;
  ProcessSession& operator=(const ProcessSession&) = delete;
  // stop(kDefaultGrace), then wait(): the child is reaped and the reader
  // thread joined before it returns.
  ~ProcessSession();

  // Writes all of `bytes` to the child's standard input, waiting while the
  // pipe is full; from any thread, and writes from different threads never
  // interleave. An error when the child has ended or closed its input
  // ("Broken pipe"; never SIGPIPE), or when close_stdin() or stop() came
  // first or interrupted the wait.
  Status write(std::string_view bytes);

  // End of input for the child. Never blocks for long: a write waiting for
  // room gives up.
  void close_stdin();

  // Closes standard input and sends SIGTERM to the process group. If the
  // child, or something of its group holding its output, is still there
  // `grace` later, SIGKILL to the group, after which the session stops
  // listening (a second call may bring that forward). Never blocks; once
  // on_exit has come there is nothing left to signal.
  void stop(std::chrono::milliseconds grace = kDefaultGrace);

  // Blocks until the child has ended and on_exit has returned; then the same
  // status each time.
  ExitStatus wait();

  // Until the child has ended (a grandchild may still hold its output).
  bool running() const;
  // Also the process group's id; kept after the child has ended.
  int pid() const;

  // A moved-from session may only be destroyed or assigned to.

 private:
  explicit ProcessSession(std::unique_ptr<detail::SessionCore> core);

  std::unique_ptr<detail::SessionCore> core_;
};

}  // namespace oak
