#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/process.hpp"
#include "util/bounded_text.hpp"

#ifdef __APPLE__
#include <crt_externs.h>
#endif

namespace oak {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// GNU strerror_r returns the text, the XSI one fills the buffer.
[[maybe_unused]] const char* strerror_result(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* strerror_result(const char* result, const char*) { return result; }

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
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Pipe ends are close-on-exec so that a concurrent spawn elsewhere cannot
// inherit them (a leaked write end keeps a reader waiting forever), and are
// kept off 0-2 so that the child's dup2 onto its standard streams always
// moves them.
Status make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
#ifdef __APPLE__
  if (::pipe(fds) != 0) return Error{system_error_text(errno)};
  for (int fd : fds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
#else
  if (::pipe2(fds, O_CLOEXEC) != 0) return Error{system_error_text(errno)};
#endif
  for (int& fd : fds) {
    if (fd < 3) {
      const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      const int saved = errno;
      ::close(fd);
      fd = high;
      if (high < 0) {
        ::close(fds[0] == high ? fds[1] : fds[0]);
        return Error{system_error_text(saved)};
      }
    }
  }
  read_end = Fd(fds[0]);
  write_end = Fd(fds[1]);
  return Ok{};
}

void set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

char** current_environment() {
#ifdef __APPLE__
  return *_NSGetEnviron();
#else
  return environ;
#endif
}

std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** entry = current_environment(); entry && *entry; ++entry) {
    const std::string_view item(*entry);
    const auto name = item.substr(0, item.find('='));
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const auto& kv) { return kv.first == name; });
    if (!replaced) env.emplace_back(item);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Writes without letting a reader that has gone away raise SIGPIPE in this
// process: the signal is blocked for the call and a pending one it caused is
// consumed.
ssize_t write_quietly(int fd, const char* data, std::size_t size) {
#ifdef __APPLE__
  return ::write(fd, data, size);  // F_SETNOSIGPIPE is set on the descriptor
#else
  sigset_t pipe_set;
  sigset_t old_mask;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask);
  const ssize_t written = ::write(fd, data, size);
  const int saved = errno;
  if (written < 0 && saved == EPIPE && !was_pending) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_set, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = saved;
  return written;
#endif
}

ExitStatus decode_wait_status(int raw) {
  ExitStatus status;
  if (WIFEXITED(raw)) {
    status.code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status.signal = WTERMSIG(raw);
  }
  return status;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

// Drains what is left in a pipe and reaps the process, for a process left
// running on its own.
void reap_in_background(pid_t pid, Fd out, Fd err) {
  auto reap = [pid](Fd o, Fd e) {
    std::array<char, 16384> buffer;
    std::array<Fd*, 2> ends{&o, &e};
    for (;;) {
      std::vector<pollfd> fds;
      for (Fd* end : ends)
        if (end->open()) fds.push_back({end->get(), POLLIN, 0});
      if (fds.empty()) break;
      if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
      for (Fd* end : ends) {
        if (!end->open()) continue;
        const ssize_t n = ::read(end->get(), buffer.data(), buffer.size());
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) end->reset();
      }
    }
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
  };
  try {
    std::thread(reap, std::move(out), std::move(err)).detach();
  } catch (const std::system_error&) {
    // Without a thread the child stays a zombie until this process ends.
  }
}

}  // namespace

std::string system_error_text(int error_number) {
  std::array<char, 256> buffer{};
  return strerror_result(strerror_r(error_number, buffer.data(), buffer.size()), buffer.data());
}

void withhold_from_children(const std::string& name) { ::unsetenv(name.c_str()); }

void ProcessControl::stop() {
  std::lock_guard lock(mutex_);
  if (stop_requested_) return;
  stop_requested_ = true;
  stop_time_ = Clock::now();
  if (group_ > 0) ::kill(-group_, SIGTERM);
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
      ::kill(-pid_, SIGKILL);
      reap(true);
      throw;
    }
    return std::move(result_);
  }

 private:
  Status start() {
    SpawnSetup setup;
    Fd child_in;
    Fd child_out;
    Fd child_err;
    if (spec_.stdin_bytes) {
      if (auto s = make_pipe(child_in, stdin_); !s) return s;
#ifdef __APPLE__
      ::fcntl(stdin_.get(), F_SETNOSIGPIPE, 1);
#endif
      posix_spawn_file_actions_adddup2(&setup.actions, child_in.get(), 0);
    } else {
      posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (spec_.stdout_mode == OutputMode::Capture) {
      if (auto s = make_pipe(out_, child_out); !s) return s;
      posix_spawn_file_actions_adddup2(&setup.actions, child_out.get(), 1);
    } else {
      posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (spec_.stderr_mode == OutputMode::Capture) {
      if (auto s = make_pipe(err_, child_err); !s) return s;
      posix_spawn_file_actions_adddup2(&setup.actions, child_err.get(), 2);
    } else {
      posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors opened elsewhere without close-on-exec stay with us.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
#endif
    if (!spec_.working_directory.empty())
      posix_spawn_file_actions_addchdir_np(&setup.actions, spec_.working_directory.c_str());

    short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef __APPLE__
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
    posix_spawnattr_setflags(&setup.attr, flags);
    posix_spawnattr_setpgroup(&setup.attr, 0);
    sigset_t empty;
    sigemptyset(&empty);
    posix_spawnattr_setsigmask(&setup.attr, &empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2, SIGTSTP,
                    SIGTTIN, SIGTTOU})
      sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);

    std::vector<std::string> argv_strings;
    argv_strings.push_back(spec_.program);
    argv_strings.insert(argv_strings.end(), spec_.args.begin(), spec_.args.end());
    auto argv = pointers(argv_strings);
    std::vector<std::string> env_strings;
    std::vector<char*> env_pointers;
    char** envp = current_environment();
    if (!spec_.extra_env.empty()) {
      env_strings = merged_environment(spec_.extra_env);
      env_pointers = pointers(env_strings);
      envp = env_pointers.data();
    }

    auto spawn = [&]() -> int {
      if (spec_.program.find('/') != std::string::npos)
        return posix_spawn(&pid_, spec_.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp);
      return posix_spawnp(&pid_, spec_.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp);
    };
    int error = 0;
    if (spec_.control) {
      // Under the control's lock, so that a stop either comes first (and
      // nothing starts) or finds the process group registered.
      std::lock_guard lock(spec_.control->mutex_);
      if (spec_.control->stop_requested_) {
        result_.stopped = true;
        return Ok{};
      }
      error = spawn();
      if (error == 0) spec_.control->group_ = pid_;
    } else {
      error = spawn();
    }
    if (error != 0) return Error{system_error_text(error)};
    started_ = Clock::now();
    for (Fd* end : {&stdin_, &out_, &err_})
      if (end->open()) set_nonblocking(end->get());
    if (stdin_.open() && spec_.stdin_bytes->empty()) stdin_.reset();
    return Ok{};
  }

  // Reaps the child if it has ended (or waits for it when `block`); the
  // control forgets the group in the same step, so a late stop() can never
  // signal a reused process id.
  bool reap(bool block) {
    if (reaped_) return true;
    auto attempt = [&] {
      int raw = 0;
      pid_t r;
      while ((r = ::waitpid(pid_, &raw, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
      }
      if (r == pid_ || (r < 0 && errno == ECHILD)) {
        reaped_ = true;
        result_.status = decode_wait_status(raw);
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
    std::array<char, 65536> buffer;
    for (;;) {
      const ssize_t n = ::read(end.get(), buffer.data(), buffer.size());
      if (n > 0) {
        const std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
        keep(stream, piece);
        if (spec_.on_output) spec_.on_output(stream, piece);
        if (static_cast<std::size_t>(n) < buffer.size()) return;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      end.reset();  // end of file, or an error that ends the stream all the same
      return;
    }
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
    while (written_ < bytes.size()) {
      const std::size_t size = std::min<std::size_t>(bytes.size() - written_, 65536);
      const ssize_t n = write_quietly(stdin_.get(), bytes.data() + written_, size);
      if (n > 0) {
        written_ += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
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
      const auto ms = std::chrono::ceil<milliseconds>(when - now).count();
      const int t = static_cast<int>(std::clamp<long long>(ms, 0, 60000));
      p.timeout_ms = p.timeout_ms < 0 ? t : std::min(p.timeout_ms, t);
    };
    if (spec_.control) {
      std::lock_guard lock(spec_.control->mutex_);
      p.stop_requested = spec_.control->stop_requested_;
      if (p.stop_requested && !kill_sent_ && now >= spec_.control->stop_time_ + spec_.control->grace_) {
        if (spec_.control->group_ > 0) ::kill(-spec_.control->group_, SIGKILL);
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
      if (spec_.leave_running_after && !pipes_open() && reap(false)) return;
      if (spec_.leave_running_after && now >= started_ + *spec_.leave_running_after) {
        leave_running();
        return;
      }
      if (spec_.on_tick && now >= next_tick_) {
        spec_.on_tick();
        next_tick_ = now + spec_.tick_interval;
      }
      if (!pipes_open()) {
        if (p.timeout_ms < 0) {
          reap(true);
          return;
        }
        if (reap(false)) return;
        // Nothing to poll: sleep briefly, then look at the child again.
        std::this_thread::sleep_for(milliseconds(std::min(idle_sleep_ms, std::max(p.timeout_ms, 1))));
        idle_sleep_ms = std::min(idle_sleep_ms * 2, kStopCheckMs);
        continue;
      }
      wait_for_pipes(p.timeout_ms);
    }
  }

  void wait_for_pipes(int timeout_ms) {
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
    reap_in_background(pid_, std::move(out_), std::move(err_));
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
