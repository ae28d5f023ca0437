#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/child_posix.hpp"
#include "platform/process.hpp"
#include "util/bounded_text.hpp"

namespace oak {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// GNU strerror_r returns the text, the XSI one fills the buffer.
[[maybe_unused]] const char* strerror_result(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* strerror_result(const char* result, const char*) { return result; }

}  // namespace

std::string system_error_text(int error_number) {
  std::array<char, 256> buffer{};
  // Overload resolution on the return type of strerror_r picks the matching helper. The GNU form
  // may return a text outside the buffer, so its pointer has to be used.
  return strerror_result(strerror_r(error_number, buffer.data(), buffer.size()), buffer.data());
}

void withhold_from_children(const std::string& name) { ::unsetenv(name.c_str()); }

void ProcessControl::stop() {
  std::lock_guard lock(mutex_);
  if (stop_requested_) return;
  stop_requested_ = true;
  stop_time_ = Clock::now();
  detail::signal_group(group_, SIGTERM);
}

bool ProcessControl::stop_requested() const {
  std::lock_guard lock(mutex_);
  return stop_requested_;
}

bool ProcessControl::running() const {
  std::lock_guard lock(mutex_);
  return group_ > 0;
}

namespace detail {

// One run of run_process: the spawn and the loop that feeds standard input
// and reads both outputs until the child has ended.
class ProcessRun {
 public:
  explicit ProcessRun(const ProcessSpec& spec) : spec_(spec) {}

  Result<ProcessOutput> run() {
    if (auto started = start(); !started) return started.error();
    if (result_.stopped) return result_;  // stopped before it could start
    try {
      loop();
    } catch (...) {
      // A callback threw: leave no process behind.
      if (!reaped_) signal_group(pid_, SIGKILL);
      reap(true);
      throw;
    }
    return std::move(result_);
  }

 private:
  Status start() {
    ProcessCommand command{spec_.program, spec_.args, spec_.working_directory, spec_.extra_env};
    const ChildPipes pipes{spec_.stdin_bytes.has_value(), spec_.stdout_mode == OutputMode::Capture,
                           spec_.stderr_mode == OutputMode::Capture};
    Result<Child> child = Error{};
    if (spec_.control) {
      // Under the control's lock, so that a stop either comes first (and
      // nothing starts) or finds the process group registered.
      std::lock_guard lock(spec_.control->mutex_);
      if (spec_.control->stop_requested_) {
        result_.stopped = true;
        return Ok{};
      }
      child = spawn_child(command, pipes);
      if (child) spec_.control->group_ = child->pid;
    } else {
      child = spawn_child(command, pipes);
    }
    if (!child) return child.error();
    started_ = Clock::now();
    pid_ = child->pid;
    stdin_ = std::move(child->in);
    out_ = std::move(child->out);
    err_ = std::move(child->err);
    if (stdin_.open() && spec_.stdin_bytes->empty()) stdin_.reset();
    return Ok{};
  }

  // Reaps the child if it has ended (or waits for it when `block`); the
  // control forgets the group in the same step, so a late stop() can never
  // signal a reused process id.
  bool reap(bool block) {
    if (reaped_) return true;
    auto attempt = [&] {
      if (auto status = reap_child(pid_, block)) {
        reaped_ = true;
        result_.status = *status;
      }
    };
    if (spec_.control) {
      std::lock_guard lock(spec_.control->mutex_);
      attempt();
      if (reaped_) {
        spec_.control->group_ = 0;
        result_.stopped = spec_.control->stop_requested_;
      }
    } else {
      attempt();
    }
    return reaped_;
  }

  bool pipes_open() const { return stdin_.open() || out_.open() || err_.open(); }

  void read_from(Fd& end, OutputStream stream) {
    read_ready(end, [&](std::string_view piece) {
      keep(stream, piece);
      if (spec_.on_output) spec_.on_output(stream, piece);
    });
  }

  void keep(OutputStream stream, std::string_view piece) {
    const bool out = stream == OutputStream::Out;
    std::string& kept = out ? result_.out : result_.err;
    if (spec_.max_kept_bytes == 0) {
      kept.append(piece);
      return;
    }
    append_within(kept, out ? out_cut_ : err_cut_, piece, spec_.max_kept_bytes);
  }

  void write_input() {
    const std::string& bytes = *spec_.stdin_bytes;
    // written_ lasts between calls, so after a partial write the next call goes on from the first
    // unsent byte.
    while (written_ < bytes.size()) {
      const std::size_t size = std::min<std::size_t>(bytes.size() - written_, 65536);
      const ssize_t n = write_quietly(stdin_.get(), bytes.data() + written_, size);
      if (n > 0) {
        written_ += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // The pipe is full. Returning to the loop lets the outputs be read meanwhile; waiting here
      // could deadlock with a child that is itself blocked on a full output pipe.
      if (n < 0 && errno == EAGAIN) return;
      break;  // the child closed its input early: the rest is not wanted
    }
    stdin_.reset();
  }

  // What the loop must do next, and how long it may sleep until then.
  struct Plan {
    int timeout_ms = -1;
    bool stop_requested = false;
    bool kill_sent = false;
  };

  Plan plan(Clock::time_point now) {
    Plan p;
    auto until = [&](Clock::time_point when) {
      const int t = poll_timeout(now, when);
      p.timeout_ms = p.timeout_ms < 0 ? t : std::min(p.timeout_ms, t);
    };
    if (spec_.control) {
      std::lock_guard lock(spec_.control->mutex_);
      p.stop_requested = spec_.control->stop_requested_;
      if (p.stop_requested && !kill_sent_ && now >= spec_.control->stop_time_ + spec_.control->grace_) {
        signal_group(spec_.control->group_, SIGKILL);
        kill_sent_ = true;
      }
      p.kill_sent = kill_sent_;
      if (p.stop_requested && !kill_sent_) until(spec_.control->stop_time_ + spec_.control->grace_);
      until(now + milliseconds(kStopCheckMs));
    }
    if (spec_.on_tick) until(next_tick_);
    if (spec_.leave_running_after) until(started_ + *spec_.leave_running_after);
    return p;
  }

  void loop() {
    next_tick_ = started_ + spec_.tick_interval;
    int idle_sleep_ms = 1;
    for (;;) {
      const auto now = Clock::now();
      const Plan p = plan(now);
      if (p.kill_sent && reap(false)) {
        // Killed: whatever still holds the pipes escaped the group; take
        // what is there and stop listening.
        drain();
        return;
      }
      // Checked before the time limit, so a child that has finished by then is reported with its
      // status and not as left running.
      if (spec_.leave_running_after && !pipes_open() && reap(false)) return;
      if (spec_.leave_running_after && now >= started_ + *spec_.leave_running_after) {
        leave_running();
        return;
      }
      if (spec_.on_tick && now >= next_tick_) {
        spec_.on_tick();
        // The next tick counts from now, not from the missed time, so a slow callback is not
        // followed by a burst of ticks.
        next_tick_ = now + spec_.tick_interval;
      }
      // The run normally ends only after every pipe has closed, so output from a descendant that
      // outlives the child is still collected.
      if (!pipes_open()) {
        // No timeout means no control, tick or time limit, so there is nothing else to watch and a
        // blocking wait is fine; no lock is held during it.
        if (p.timeout_ms < 0) {
          reap(true);
          return;
        }
        if (reap(false)) return;
        // Nothing to poll: sleep briefly, then look at the child again.
        std::this_thread::sleep_for(milliseconds(std::min(idle_sleep_ms, std::max(p.timeout_ms, 1))));
        // Successive sleeps are at most 1, 2, 4, 8, 16, 32 and then 50 ms, so a quick end is
        // noticed soon and a long run costs little.
        idle_sleep_ms = std::min(idle_sleep_ms * 2, kStopCheckMs);
        continue;
      }
      wait_for_pipes(p.timeout_ms);
    }
  }

  void wait_for_pipes(int timeout_ms) {
    // The two arrays run in parallel and hold open ends only, so a result at index i belongs to
    // ends[i].
    std::array<pollfd, 3> fds{};
    std::array<Fd*, 3> ends{};
    nfds_t count = 0;
    if (stdin_.open()) {
      fds[count] = {stdin_.get(), POLLOUT, 0};
      ends[count++] = &stdin_;
    }
    if (out_.open()) {
      fds[count] = {out_.get(), POLLIN, 0};
      ends[count++] = &out_;
    }
    if (err_.open()) {
      fds[count] = {err_.get(), POLLIN, 0};
      ends[count++] = &err_;
    }
    const int ready = ::poll(fds.data(), count, timeout_ms);
    if (ready <= 0) return;  // timeout or EINTR: the loop looks again
    for (nfds_t i = 0; i < count; ++i) {
      // Hang-ups and errors are handled like readiness: the read or write then meets end of file
      // or a failure and closes the end. Skipping them would make each later poll return at once.
      if (fds[i].revents == 0) continue;
      if (ends[i] == &stdin_) {
        write_input();
      } else {
        read_from(*ends[i], ends[i] == &out_ ? OutputStream::Out : OutputStream::Err);
      }
    }
  }

  void drain() {
    stdin_.reset();
    // The end is non-blocking, so this takes what is buffered and returns even if an escaped
    // process keeps the pipe open.
    if (out_.open()) read_from(out_, OutputStream::Out);
    if (err_.open()) read_from(err_, OutputStream::Err);
    out_.reset();
    err_.reset();
  }

  void leave_running() {
    if (spec_.control) {
      std::lock_guard lock(spec_.control->mutex_);
      spec_.control->group_ = 0;
    }
    stdin_.reset();
    result_.left_running = true;
    keep_left_running(pid_, std::move(out_), std::move(err_));
  }

  static constexpr int kStopCheckMs = 50;

  const ProcessSpec& spec_;
  ProcessOutput result_;
  TextCut out_cut_;
  TextCut err_cut_;
  pid_t pid_ = -1;
  Fd stdin_;
  Fd out_;
  Fd err_;
  std::size_t written_ = 0;
  bool reaped_ = false;
  bool kill_sent_ = false;
  Clock::time_point started_;
  Clock::time_point next_tick_;
};

}  // namespace detail

Result<ProcessOutput> run_process(const ProcessSpec& spec) { return detail::ProcessRun(spec).run(); }

}  // namespace oak
