#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace oak {

// What workers hold of the GUI: a way to ask for the next frame. Any thread
// may call request_repaint(); the window layer installs the waker that breaks
// its event wait.
class GuiContext {
 public:
  void request_repaint() {
    requested_.store(true);
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex_);
      wake = waker_;
    }
    if (wake) wake();
  }

  // True once per batch of requests since the last call.
  bool take_repaint_request() { return requested_.exchange(false); }

  // Asks for a frame at `when`, for something that changes on its own then
  // (a backup falling due, a blink); the earliest such wish counts.
  void request_repaint_at(std::chrono::steady_clock::time_point when) {
    std::lock_guard lock(mutex_);
    if (!timed_ || when < *timed_) timed_ = when;
  }
  // Asks for a frame a little after `seconds` from now, so that the frame
  // sees the change it was asked for rather than the moment before it.
  void request_repaint_in(double seconds) {
    const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds) + std::chrono::milliseconds(2));
    request_repaint_at(std::chrono::steady_clock::now() + delay);
  }
  // The time of the earliest timed wish, if any.
  std::optional<std::chrono::steady_clock::time_point> next_timed_repaint() {
    std::lock_guard lock(mutex_);
    return timed_;
  }
  // True, once, when the timed wish has come due by `now`.
  bool take_due_repaint(std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (!timed_ || *timed_ > now) return false;
    timed_.reset();
    return true;
  }

  void set_waker(std::function<void()> waker) {
    std::lock_guard lock(mutex_);
    waker_ = std::move(waker);
  }

 private:
  std::atomic<bool> requested_{false};
  std::mutex mutex_;
  std::function<void()> waker_;
  std::optional<std::chrono::steady_clock::time_point> timed_;
};

using GuiContextHandle = std::shared_ptr<GuiContext>;

// The toolkit's per-frame hook: the window layer (or a headless test host)
// starts its backend's frame here, after the fonts of the first frame exist
// and before the toolkit's own frame begins.
// The native window's size and place on the screen, in screen units.
struct WindowGeometry {
  int width = 0, height = 0, x = 0, y = 0;
};

struct FrameHandle {
  std::function<void()> begin_backend_frame;
  // Where the native window is; unset when there is none (tests).
  std::function<WindowGeometry()> window_geometry;
  // Called after the font atlas was rebuilt between frames, so the backend
  // uploads its texture anew.
  std::function<void()> reload_font_texture;
};

}  // namespace oak
