// Children that run_process leaves running (terminal windows, another window
// of this program) belong to one process-wide owner. Its one thread drains
// their output, so that none blocks on a full pipe, and reaps each when it
// ends. The thread is joined when the owner is destroyed at exit; children
// still running then are not waited for: they outlive this process, and the
// system reaps them.
#include <poll.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/child_posix.hpp"

namespace oak::detail {

namespace {

// Without an exit descriptor, how often to look for ended children. They
// may run for hours, so rarely.
constexpr std::chrono::milliseconds kLeftCheckInterval{500};

struct LeftChild {
  pid_t pid = -1;
  Fd out;
  Fd err;
  Fd exit_watch;
  bool reaped = false;

  bool done() const { return reaped && !out.open() && !err.open(); }
};

class LeftRunning {
 public:
  static LeftRunning& instance() {
    static LeftRunning owner;
    return owner;
  }

  ~LeftRunning() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    if (!thread_.joinable()) return;
    wakeup_.notify();
    thread_.join();
  }

  void adopt(LeftChild child) {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable() && !start_thread()) return;  // the child stays a zombie until this process ends
    arrivals_.push_back(std::move(child));
    wakeup_.notify();
  }

 private:
  LeftRunning() = default;

  bool start_thread() {
    if (!wakeup_.open()) return false;
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  void run() {
    std::vector<LeftChild> children;
    while (take_arrivals(children)) {
      serve(children);
      std::erase_if(children, [](const LeftChild& c) { return c.done(); });
    }
  }

  // False once the owner is being destroyed.
  bool take_arrivals(std::vector<LeftChild>& children) {
    std::lock_guard lock(mutex_);
    if (quit_) return false;
    for (auto& child : arrivals_) children.push_back(std::move(child));
    arrivals_.clear();
    return true;
  }

  // Waits for output, an ended child or a new arrival, and takes care of it.
  void serve(std::vector<LeftChild>& children) {
    std::vector<pollfd> fds{{wakeup_.fd(), POLLIN, 0}};
    bool must_look = false;
    for (auto& child : children) {
      for (Fd* end : {&child.out, &child.err, &child.exit_watch})
        if (end->open()) fds.push_back({end->get(), POLLIN, 0});
      must_look = must_look || (!child.reaped && !child.exit_watch.open());
    }
    const int timeout = must_look ? static_cast<int>(kLeftCheckInterval.count()) : -1;
    if (::poll(fds.data(), fds.size(), timeout) < 0) return;  // EINTR: look again
    wakeup_.clear();
    for (auto& child : children) {
      for (Fd* end : {&child.out, &child.err})
        if (end->open()) read_ready(*end, [](std::string_view) {});
      if (!child.reaped && reap_child(child.pid, false)) {
        child.reaped = true;
        child.exit_watch.reset();
      }
    }
  }

  std::mutex mutex_;
  std::vector<LeftChild> arrivals_;
  bool quit_ = false;
  Wakeup wakeup_;
  std::thread thread_;
};

}  // namespace

void keep_left_running(pid_t pid, Fd out, Fd err) {
  LeftChild child{pid, std::move(out), std::move(err), watch_exit(pid)};
  LeftRunning::instance().adopt(std::move(child));
}

}  // namespace oak::detail
