#pragma once

// Starting and ending a child on POSIX systems, shared by run_process and
// ProcessSession so that there is one way to do either.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/process.hpp"
#include "platform/process_session.hpp"
#include "util/result.hpp"

namespace oak::detail {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// A descriptor that another thread makes readable to end a poll() early.
class Wakeup {
 public:
  Status open();
  int fd() const { return read_.get(); }
  void notify();  // never blocks
  void clear();

 private:
  Fd read_;
  Fd write_;
};

// Which standard streams are pipes to this process; the others are the null
// device.
struct ChildPipes {
  bool in = false;
  bool out = true;
  bool err = true;
};

// This process's ends of the child's pipes are non-blocking and
// close-on-exec.
struct Child {
  pid_t pid = -1;
  Fd in;
  Fd out;
  Fd err;
};

Result<Child> spawn_child(const ProcessCommand& command, ChildPipes pipes);

// To the whole process group the child leads. Only while the child is not
// yet reaped, so that the id cannot have been reused.
void signal_group(pid_t pid, int signal);

// The status once the child has ended (or, `block`ing, when it does). A child
// reaped elsewhere counts as ended with status 0.
std::optional<ExitStatus> reap_child(pid_t pid, bool block);

// Whether the child has ended, leaving it unreaped: until reap_child its id
// stays taken, so that signal_group can still reach the rest of its group
// and nobody else.
bool child_ended(pid_t pid);

// Readable once the child has ended (a Linux pidfd); not open where the
// system has none, and then the caller looks with reap_child every
// kExitCheckInterval.
Fd watch_exit(pid_t pid);
inline constexpr std::chrono::milliseconds kExitCheckInterval{50};

// Reads what `end` holds now, handing each piece to `take`; closes `end` at
// end of file, or on an error, which ends the stream all the same.
void read_ready(Fd& end, const std::function<void(std::string_view)>& take);

// write() with SIGPIPE held off: a reader that has gone is EPIPE, never a
// signal to this process.
ssize_t write_quietly(int fd, const char* data, std::size_t size);

// Milliseconds for poll() from now until `when`, within [0, 60 s].
int poll_timeout(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point when);

// Hands a child that run_process leaves running to the owner that drains its
// output and reaps it.
void keep_left_running(pid_t pid, Fd out, Fd err);

}  // namespace oak::detail
