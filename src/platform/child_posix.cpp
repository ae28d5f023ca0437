/*
 * Starts a child process with posix_spawn, connects its standard streams, and offers the pieces a
 * caller needs to wait for it, read from it, write to it and signal it. spawn_child collects file
 * actions and attributes in a SpawnSetup, spawns, and returns the pid with this process's pipe
 * ends. The child leads a process group of its own, which is what signal_group aims at, and that
 * call belongs before reap_child, with child_ended as the way to look without reaping. Descriptors
 * are owned by Fd, so an early return closes whatever was opened so far.
 */
#include "platform/child_posix.hpp"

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
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/syscall.h>
#endif
#ifdef __APPLE__
#include <crt_externs.h>
#endif

namespace oak::detail {

namespace {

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
      // Gives the lowest free descriptor from 3 up. A pipe end that landed on 0 and was meant for
      // the child's stream 0 would make dup2 a no-op and leave close-on-exec set.
      const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      // Kept because the close that follows may change errno.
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
    // Inherited entries named in `extra` are dropped first, so an extra PATH replaces the
    // inherited one instead of standing beside it.
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const auto& kv) { return kv.first == name; });
    if (!replaced) env.emplace_back(item);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

// The result points into `strings`, which must not be changed or destroyed while the pointers are
// in use. The null at the end is the terminator that argv and envp need.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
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

// The child's end of one standard stream: a pipe whose other end `ours`
// keeps, or the null device. `child_end` stays open until the spawn is done.
Status connect_stream(SpawnSetup& setup, int stream, bool piped, Fd& ours, Fd& child_end) {
  if (!piped) {
    posix_spawn_file_actions_addopen(&setup.actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
    return Ok{};
  }
  // The child reads from stream 0 and writes to the other two, hence the swapped ends.
  auto made = stream == 0 ? make_pipe(child_end, ours) : make_pipe(ours, child_end);
  if (!made) return made;
  posix_spawn_file_actions_adddup2(&setup.actions, child_end.get(), stream);
  return Ok{};
}

void set_attributes(SpawnSetup& setup) {
  short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef __APPLE__
  // Closes in the child every descriptor that the file actions did not set up.
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
  posix_spawnattr_setflags(&setup.attr, flags);
  // Group 0 means a new group whose id is the child's own pid.
  posix_spawnattr_setpgroup(&setup.attr, 0);
  sigset_t empty;
  sigemptyset(&empty);
  // A blocked signal stays blocked across exec, as an ignored one stays ignored. The empty mask
  // and the defaults below keep this process's settings from reaching the child.
  posix_spawnattr_setsigmask(&setup.attr, &empty);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2, SIGTSTP, SIGTTIN,
                  SIGTTOU})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
}

// The error number of posix_spawn(p), zero on success.
int spawn(const ProcessCommand& command, SpawnSetup& setup, pid_t& pid) {
  std::vector<std::string> argv_strings;
  argv_strings.push_back(command.program);
  argv_strings.insert(argv_strings.end(), command.args.begin(), command.args.end());
  auto argv = pointers(argv_strings);
  // Declared out here because envp may point into them until the spawn call returns.
  std::vector<std::string> env_strings;
  std::vector<char*> env_pointers;
  char** envp = current_environment();
  if (!command.extra_env.empty()) {
    env_strings = merged_environment(command.extra_env);
    env_pointers = pointers(env_strings);
    envp = env_pointers.data();
  }
  // A name with a slash is taken as a path; any other is searched for in PATH.
  if (command.program.find('/') != std::string::npos)
    return posix_spawn(&pid, command.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp);
  return posix_spawnp(&pid, command.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp);
}

}  // namespace

void Fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Both ends are non-blocking: notify must not stall on a full pipe, and clear relies on read
// failing once the pipe is empty.
Status Wakeup::open() {
  if (auto made = make_pipe(read_, write_); !made) return made;
  set_nonblocking(read_.get());
  set_nonblocking(write_.get());
  return Ok{};
}

void Wakeup::notify() {
  const char byte = 1;
  // A full pipe is already a pending wake-up.
  (void)write_quietly(write_.get(), &byte, 1);
}

// Drains the pipe, so many notifications end as one wake-up: after 100 of them it reads 64 bytes,
// then 36, then stops.
void Wakeup::clear() {
  std::array<char, 64> buffer;
  while (::read(read_.get(), buffer.data(), buffer.size()) > 0) {
  }
}

Result<Child> spawn_child(const ProcessCommand& command, ChildPipes pipes) {
  SpawnSetup setup;
  Child child;
  // These close when the function returns. If this process kept a write end open, it would never
  // see end of file on the child's output.
  std::array<Fd, 3> child_ends;
  const std::array<bool, 3> piped{pipes.in, pipes.out, pipes.err};
  const std::array<Fd*, 3> ours{&child.in, &child.out, &child.err};
  // File actions run in the order they are added, so the streams must be connected before the
  // closing of descriptors from 3 up, which would otherwise take the pipes first.
  for (int stream = 0; stream < 3; ++stream) {
    auto connected = connect_stream(setup, stream, piped[stream], *ours[stream], child_ends[stream]);
    if (!connected) return connected.error();
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Descriptors opened elsewhere without close-on-exec stay with us.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
#endif
  if (!command.working_directory.empty())
    posix_spawn_file_actions_addchdir_np(&setup.actions, command.working_directory.c_str());
  set_attributes(setup);
  if (const int error = spawn(command, setup, child.pid); error != 0) return Error{system_error_text(error)};
#ifdef __APPLE__
  if (child.in.open()) ::fcntl(child.in.get(), F_SETNOSIGPIPE, 1);
#endif
  // The flag goes on our ends only; the child's ends are separate open files and stay blocking.
  for (Fd* end : {&child.in, &child.out, &child.err})
    if (end->open()) set_nonblocking(end->get());
  return child;
}

void signal_group(pid_t pid, int signal) {
  // A negative pid addresses the group. The guard matters because kill with 0 would signal this
  // process's own group.
  if (pid > 0) ::kill(-pid, signal);
}

// Without `block`, waitpid returns 0 while the child runs, which falls through to nullopt. A wait
// interrupted by a signal is repeated.
std::optional<ExitStatus> reap_child(pid_t pid, bool block) {
  int raw = 0;
  pid_t r;
  while ((r = ::waitpid(pid, &raw, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (r == pid) return decode_wait_status(raw);
  if (r < 0 && errno == ECHILD) return ExitStatus{};
  return std::nullopt;
}

bool child_ended(pid_t pid) {
  siginfo_t info{};
  int r;
  while ((r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT)) < 0 && errno == EINTR) {
  }
  if (r < 0) return errno == ECHILD;
  // With WNOHANG waitid also succeeds when nothing has ended; si_pid then stays 0, so the pid
  // tells the two cases apart.
  return info.si_pid == pid;
}

Fd watch_exit([[maybe_unused]] pid_t pid) {
#if defined(__linux__) && defined(SYS_pidfd_open)
  // A failed call gives -1, which Fd holds as not open, so the caller falls back to checking at
  // intervals.
  return Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  return Fd();
#endif
}

void read_ready(Fd& end, const std::function<void(std::string_view)>& take) {
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = ::read(end.get(), buffer.data(), buffer.size());
    if (n > 0) {
      take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      // A short read means the pipe was emptied, which saves a further call. 70000 waiting bytes
      // can arrive as 65536 and then 4464.
      if (static_cast<std::size_t>(n) < buffer.size()) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    end.reset();
    return;
  }
}

// The signal is blocked for the call and a pending one it caused is consumed.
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
  // A SIGPIPE already pending before the write belongs to someone else and must not be consumed
  // below.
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
  // Callers judge the write by errno, which sigtimedwait may have overwritten.
  errno = saved;
  return written;
#endif
}

int poll_timeout(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point when) {
  // Rounded up, because 0.4 ms cut to 0 would make poll return at once and the caller spin until
  // the deadline. A deadline in the past gives 0, and one 90 s away gives 60000, so a timeout need
  // not mean that `when` has come.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 60000));
}

}  // namespace oak::detail
