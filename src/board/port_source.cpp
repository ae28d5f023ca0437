/*
 * Keeps a serial port open on a job's thread and carries bytes between it and the rest of the
 * program. run_port opens the device and hands it to pump, which polls until stop is asked or the
 * device goes; after a loss run_port tries again until it is back. The GUI side and the thread
 * meet in PortShared: send queues bytes under its mutex, and a byte in the wake pipe interrupts
 * the thread's poll. Received bytes and notes go to the SerialLog, followed in most cases by a
 * repaint request.
 */
#include "board/port_source.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/process.hpp"

namespace oak::board {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the GUI thread and the port's thread share.
struct PortShared {
  // The path, config, log and repaint handle are set before the thread starts and not reassigned
  // after, so they are read without the mutex.
  fs::path path;
  platform::SerialConfig config;
  std::shared_ptr<SerialLog> log;
  GuiContextHandle repaint;
  std::atomic<SourceState> state{SourceState::opening};
  // Guards outgoing.
  std::mutex mutex;
  std::string outgoing;
  // Written to wake the thread's poll for sends and for stop.
  int wake[2] = {-1, -1};

  // Runs when the last owner lets go. The job holds a share of its own, so the pipe outlives a
  // PortSource whose thread is still running.
  ~PortShared() {
    for (int fd : wake)
      if (fd >= 0) ::close(fd);
  }
  void poke() const {
    if (wake[1] >= 0) {
      const char c = 1;
      // The result can be ignored: if the pipe is full, the thread already has a wake-up waiting.
      [[maybe_unused]] const auto n = ::write(wake[1], &c, 1);
    }
  }
  void changed() const {
    if (repaint) repaint->request_repaint();
  }
};

namespace {

constexpr auto kRetry = 250ms;
constexpr std::size_t kReadChunk = 64 * 1024;

std::string connected_text(const PortShared& s) {
  return "🔌 Connected to " + s.path.string() + " at " + std::to_string(s.config.baud) + " baud (" +
         platform::frame_name(s.config) + ")";
}

void drain(int fd) {
  char buf[256];
  // Relies on the read end being non-blocking; otherwise the loop would hang once the pipe was
  // empty.
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

// Waits up to `delay` for a wake-up; false when stop was asked.
bool pause(PortShared& s, std::stop_token& stop, std::chrono::milliseconds delay) {
  // Any poke ends the wait early, so the delay is an upper limit.
  pollfd p{s.wake[0], POLLIN, 0};
  ::poll(&p, 1, static_cast<int>(delay.count()));
  drain(s.wake[0]);
  return !stop.stop_requested();
}

enum class Ended { stopped, went_away };

// Moves bytes both ways until the device goes or stop is asked.
Ended pump(PortShared& s, int fd, std::stop_token& stop) {
  std::string buf(kReadChunk, '\0');
  while (!stop.stop_requested()) {
    bool want_write;
    {
      std::lock_guard lock(s.mutex);
      // POLLOUT is asked for only when bytes are queued; an idle port is nearly always writable,
      // and poll would return at once, over and over.
      want_write = !s.outgoing.empty();
    }
    pollfd p[2] = {{fd, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), 0}, {s.wake[0], POLLIN, 0}};
    const int ready = ::poll(p, 2, 500);
    if (stop.stop_requested()) return Ended::stopped;
    // After EINTR the revents are still zero from the initialiser, so the checks below do nothing
    // and the loop goes round.
    if (ready < 0 && errno != EINTR) return Ended::went_away;
    // A wake-up from send needs no more than this: the next round sees the queue and asks for
    // POLLOUT.
    if (p[1].revents) drain(s.wake[0]);
    if (ready == 0) {
      // A device whose node is gone may never say so on its descriptor.
      struct stat st{};
      if (::stat(s.path.c_str(), &st) != 0) return Ended::went_away;
      continue;
    }
    if (p[0].revents & POLLIN) {
      const ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n > 0) {
        s.log->received(std::string_view(buf.data(), static_cast<std::size_t>(n)));
        s.changed();
        continue;  // read what is there before looking at a hang-up
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) return Ended::went_away;
    }
    if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return Ended::went_away;
    if (p[0].revents & POLLOUT) {
      std::lock_guard lock(s.mutex);
      const ssize_t n = ::write(fd, s.outgoing.data(), s.outgoing.size());
      // A write may take just part of the queue; the rest stays in front for the next round. Only
      // this thread removes bytes, so the queue cannot have emptied since want_write was read.
      if (n > 0) s.outgoing.erase(0, static_cast<std::size_t>(n));
      else if (n < 0 && errno != EAGAIN && errno != EINTR) return Ended::went_away;
    }
  }
  return Ended::stopped;
}

void run_port(PortShared& s, std::stop_token stop) {
  bool first = true;
  while (!stop.stop_requested()) {
    auto port = platform::open_serial(s.path, s.config);
    if (!port) {
      // Failing the very first open is final, as the port may be wrong or in use. Once it has been
      // open, failures are retried quietly, about every 250 ms.
      if (first) {
        s.log->note("❌ Cannot open " + s.path.string() + ": " + port.error().message);
        return;
      }
      if (!pause(s, stop, kRetry)) return;
      continue;
    }
    s.log->note(first ? connected_text(s) : "🔌 " + s.path.string() + " is back");
    first = false;
    s.state = SourceState::open;
    s.changed();
    const Ended ended = pump(s, port->fd(), stop);
    // Closed before the state changes and before any new attempt to open the same path.
    port->close();
    if (ended == Ended::stopped) return;
    {
      // What was not sent went to a device that is gone.
      std::lock_guard lock(s.mutex);
      s.outgoing.clear();
    }
    s.state = SourceState::waiting;
    s.log->note(went_away_text(s.path.string()));
    s.changed();
    if (!pause(s, stop, kRetry)) return;
  }
}

}  // namespace

std::string went_away_text(const std::string& port) { return "⚠️ " + port + " went away; waiting for it…"; }

PortSource::PortSource(fs::path path, platform::SerialConfig config, std::shared_ptr<SerialLog> log, JobRunner& jobs,
                       GuiContextHandle repaint)
    : shared_(std::make_shared<PortShared>()) {
  shared_->path = std::move(path);
  shared_->config = config;
  shared_->log = std::move(log);
  shared_->repaint = std::move(repaint);
  // Without the pipe no job is started; job_ stays null, and stop() then returns at once.
  if (::pipe(shared_->wake) != 0) {
    shared_->log->note("❌ Cannot open " + shared_->path.string() + ": " + system_error_text(errno));
    shared_->state = SourceState::ended;
    return;
  }
  // Both ends are non-blocking: the read end for drain, the write end so that poke cannot stall
  // its caller. Close-on-exec keeps them out of programs started later.
  for (int fd : shared_->wake) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  auto shared = shared_;
  job_ = jobs.start<Ok>(
      [shared](std::stop_token stop) {
        // The stop request is already visible when this callback runs, so the woken thread sees it
        // at once instead of after up to 500 ms of poll.
        std::stop_callback wake(stop, [&shared] { shared->poke(); });
        run_port(*shared, stop);
        shared->state = SourceState::ended;
        shared->changed();
        return Ok{};
      },
      nullptr, {},
      [shared] {
        shared->log->note("❌ Cannot open " + shared->path.string() + ": no thread could be started for it");
        shared->state = SourceState::ended;
        return Ok{};
      });
}

PortSource::~PortSource() { stop(); }

std::string PortSource::name() const { return shared_->path.string(); }

SourceState PortSource::state() const { return shared_->state; }

// Ok means the bytes are queued, not that they have been written. While the device is away, the
// state is waiting and the send is refused.
Status PortSource::send(std::string_view bytes) {
  // A line sent while the port still opens goes out once it is open.
  const SourceState state = shared_->state;
  if (state != SourceState::open && state != SourceState::opening)
    return Error{shared_->path.string() + " is not open"};
  {
    std::lock_guard lock(shared_->mutex);
    shared_->outgoing.append(bytes);
  }
  shared_->poke();
  return Ok{};
}

void PortSource::stop() {
  if (!job_) return;
  job_->stop();
  // The device is closed once the thread has returned; another program
  // (a flashing tool) may want it right after.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (!job_->finished() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
}

}  // namespace oak::board
