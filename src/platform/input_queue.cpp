/*
 * Cuts the queued input into frames by one forward scan that stops at the first conflicting event,
 * which keeps the order. The first event is always taken, so a non-empty queue never gives an
 * empty frame.
 */
#include "platform/input_queue.hpp"

#include <algorithm>
#include <utility>

namespace oak::platform {

std::vector<InputEvent> InputQueue::take_frame() {
  using Kind = InputEvent::Kind;
  std::vector<InputEvent> frame;
  std::vector<std::pair<Kind, int>> touched;
  bool pressed = false;
  bool clicked = false;
  bool edited = false;
  while (!pending_.empty()) {
    const InputEvent& e = pending_.front();
    if (e.kind == Kind::text) {
      if (clicked || edited) break;
    } else {
      // The kind is part of the identity, so key 1 and mouse button 1 do not clash.
      const std::pair<Kind, int> id{e.kind, e.code};
      if (std::find(touched.begin(), touched.end(), id) != touched.end()) break;
      const bool press = e.action == InputEvent::Action::press;
      if (!press && pressed) break;
      touched.push_back(id);
      if (press) {
        pressed = true;
        if (e.kind == Kind::mouse_button) clicked = true;
        if (e.kind == Kind::key && e.editing_key) edited = true;
      }
    }
    frame.push_back(e);
    pending_.pop_front();
  }
  return frame;
}

}  // namespace oak::platform
