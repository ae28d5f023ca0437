#include <poll.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/child_posix.hpp"
#include "platform/process_session.hpp"

namespace oak {

namespace detail {

using Clock = std::chrono::steady_clock;

// The session behind its handle, so that the reader thread can keep `this`.
// Three parts with a lock each: standard input (writers), the reader's
// descriptors (its thread alone) and the child's state (shared with stop()).
class SessionCore {
 public:
  explicit SessionCore(SessionCallbacks callbacks) : callbacks_(std::move(callbacks)) {}
  SessionCore(const SessionCore&) = delete;
  SessionCore& operator=(const SessionCore&) = delete;
  ~SessionCore() {
    stop(ProcessSession::kDefaultGrace);
    wait();
  }

  Status start(const ProcessCommand& command) {
    if (auto opened = input_wakeup_.open(); !opened) return opened;
    if (auto opened = reader_wakeup_.open(); !opened) return opened;
    auto child = spawn_child(command, ChildPipes{true, true, true});
    if (!child) return child.error();
    pid_ = child->pid;
    input_ = std::move(child->in);
    out_ = std::move(child->out);
    err_ = std::move(child->err);
    exit_watch_ = watch_exit(pid_);
    try {
      reader_ = std::thread([this] { read_until_end(); });
    } catch (const std::system_error& e) {
      signal_group(pid_, SIGKILL);
      reap();
      return Error{e.what()};
    }
    return Ok{};
  }

  Status write(std::string_view bytes) {
    std::lock_guard lock(input_mutex_);
    while (!bytes.empty()) {
      if (input_closing_ || !input_.open()) return Error{"Standard input closed"};
      const ssize_t n = write_quietly(input_.get(), bytes.data(), bytes.size());
      const int error = errno;
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && error == EAGAIN) {
        wait_for_room();
      } else if (n < 0 && error != EINTR) {
        return Error{system_error_text(error), std::error_code(error, std::generic_category())};
      }
    }
    return Ok{};
  }

  void close_stdin() {
    input_closing_ = true;
    input_wakeup_.notify();  // a write waiting for room gives up
    std::lock_guard lock(input_mutex_);
    input_.reset();
  }

  void stop(std::chrono::milliseconds grace) {
    close_stdin();
    {
      std::lock_guard lock(state_mutex_);
      const auto kill_at = Clock::now() + grace;
      if (stop_requested_) {
        kill_at_ = std::min(kill_at_, kill_at);
      } else {
        stop_requested_ = true;
        kill_at_ = kill_at;
        if (!reaped_) signal_group(pid_, SIGTERM);
      }
    }
    reader_wakeup_.notify();
  }

  ExitStatus wait() {
    {
      std::lock_guard lock(join_mutex_);
      if (reader_.joinable()) reader_.join();
    }
    std::lock_guard lock(state_mutex_);
    return status_;
  }

  bool running() const {
    std::lock_guard lock(state_mutex_);
    return pid_ > 0 && !exited_;
  }

  pid_t pid() const { return pid_; }

 private:
  void wait_for_room() {
    std::array<pollfd, 2> fds{{{input_.get(), POLLOUT, 0}, {input_wakeup_.fd(), POLLIN, 0}}};
    (void)::poll(fds.data(), fds.size(), -1);
  }

  // The reader thread: output until both streams end, then the exit.
  void read_until_end() {
    while (!finished()) {
      if (wait_and_read(next_timeout())) look_for_exit();
    }
    read_ready_output();
    out_.reset();
    err_.reset();
    const ExitStatus status = reap();
    if (callbacks_.on_exit) callbacks_.on_exit(status);
  }

  // Done once the child has ended and its output with it, or when the group
  // has been killed: then whatever still holds the pipes escaped the group,
  // and the session takes what is there and stops listening.
  bool finished() const {
    std::lock_guard lock(state_mutex_);
    return exited_ && (kill_sent_ || (!out_.open() && !err_.open()));
  }

  // Sends SIGKILL when the grace after stop() has passed; the poll() timeout
  // until the next thing to do.
  int next_timeout() {
    std::lock_guard lock(state_mutex_);
    int timeout = exited_ || exit_watch_.open() ? -1 : static_cast<int>(kExitCheckInterval.count());
    if (!stop_requested_ || kill_sent_) return timeout;
    const auto now = Clock::now();
    if (now >= kill_at_) {
      signal_group(pid_, SIGKILL);
      kill_sent_ = true;
      return timeout;
    }
    const int until_kill = poll_timeout(now, kill_at_);
    return timeout < 0 ? until_kill : std::min(timeout, until_kill);
  }

  // Whether the child may have ended meanwhile.
  bool wait_and_read(int timeout) {
    std::array<pollfd, 4> fds{};
    std::array<Fd*, 4> ends{};
    fds[0] = {reader_wakeup_.fd(), POLLIN, 0};
    nfds_t count = 1;
    for (Fd* end : {&out_, &err_, &exit_watch_}) {
      if (!end->open()) continue;
      fds[count] = {end->get(), POLLIN, 0};
      ends[count++] = end;
    }
    const bool watched = exit_watch_.open();
    if (::poll(fds.data(), count, timeout) <= 0) return !watched;
    if (fds[0].revents != 0) reader_wakeup_.clear();
    bool maybe_ended = !watched;
    for (nfds_t i = 1; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (ends[i] == &out_) read_ready(out_, deliver(OutputStream::Out));
      if (ends[i] == &err_) read_ready(err_, deliver(OutputStream::Err));
      if (ends[i] == &exit_watch_) maybe_ended = true;
    }
    return maybe_ended;
  }

  std::function<void(std::string_view)> deliver(OutputStream stream) {
    return [this, stream](std::string_view piece) {
      if (callbacks_.on_output) callbacks_.on_output(stream, piece);
    };
  }

  void read_ready_output() {
    if (out_.open()) read_ready(out_, deliver(OutputStream::Out));
    if (err_.open()) read_ready(err_, deliver(OutputStream::Err));
  }

  void look_for_exit() {
    if (!child_ended(pid_)) return;
    exit_watch_.reset();
    std::lock_guard lock(state_mutex_);
    exited_ = true;
  }

  // Under the state lock, so that stop() never signals a reaped id.
  ExitStatus reap() {
    std::lock_guard lock(state_mutex_);
    status_ = reap_child(pid_, true).value_or(ExitStatus{});
    reaped_ = true;
    exited_ = true;
    return status_;
  }

  SessionCallbacks callbacks_;
  pid_t pid_ = -1;  // set before the reader starts, then constant

  std::mutex input_mutex_;  // one write or close at a time
  Fd input_;
  std::atomic<bool> input_closing_{false};
  Wakeup input_wakeup_;

  // The reader thread's alone.
  Fd out_;
  Fd err_;
  Fd exit_watch_;
  Wakeup reader_wakeup_;

  mutable std::mutex state_mutex_;
  bool exited_ = false;
  bool reaped_ = false;
  ExitStatus status_;
  bool stop_requested_ = false;
  bool kill_sent_ = false;
  Clock::time_point kill_at_;

  std::mutex join_mutex_;
  std::thread reader_;
};

}  // namespace detail

ProcessSession::ProcessSession(std::unique_ptr<detail::SessionCore> core) : core_(std::move(core)) {}
ProcessSession::ProcessSession(ProcessSession&& other) noexcept = default;
ProcessSession& ProcessSession::operator=(ProcessSession&& other) noexcept = default;
ProcessSession::~ProcessSession() = default;

Result<ProcessSession> ProcessSession::start(const ProcessCommand& command, SessionCallbacks callbacks) {
  auto core = std::make_unique<detail::SessionCore>(std::move(callbacks));
  if (auto started = core->start(command); !started) return started.error();
  return ProcessSession(std::move(core));
}

Status ProcessSession::write(std::string_view bytes) { return core_->write(bytes); }
void ProcessSession::close_stdin() { core_->close_stdin(); }
void ProcessSession::stop(std::chrono::milliseconds grace) { core_->stop(grace); }
ExitStatus ProcessSession::wait() { return core_->wait(); }
bool ProcessSession::running() const { return core_->running(); }
int ProcessSession::pid() const { return core_->pid(); }

}  // namespace oak
