#include "platform/input_queue.hpp"

#include <algorithm>
#include <utility>

namespace oak::platform {

std::vector<InputEvent> InputQueue::take_frame() {
  using Kind = InputEvent::Kind;
  std::vector<InputEvent> frame;
  std::vector<std::pair<Kind, int>> touched;
  bool clicked = false;
  bool edited = false;
  while (!pending_.empty()) {
    const InputEvent& e = pending_.front();
    if (e.kind == Kind::text) {
      if (clicked || edited) break;
    } else {
      const std::pair<Kind, int> id{e.kind, e.code};
      if (std::find(touched.begin(), touched.end(), id) != touched.end()) break;
      touched.push_back(id);
      if (e.action != InputEvent::Action::release) {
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
