#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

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

  void set_waker(std::function<void()> waker) {
    std::lock_guard lock(mutex_);
    waker_ = std::move(waker);
  }

 private:
  std::atomic<bool> requested_{false};
  std::mutex mutex_;
  std::function<void()> waker_;
};

using GuiContextHandle = std::shared_ptr<GuiContext>;

// The toolkit's per-frame hook: the window layer (or a headless test host)
// starts its backend's frame here, after the fonts of the first frame exist
// and before the toolkit's own frame begins.
struct FrameHandle {
  std::function<void()> begin_backend_frame;
  // Called after the font atlas was rebuilt between frames, so the backend
  // uploads its texture anew.
  std::function<void()> reload_font_texture;
};

}  // namespace oak
