#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace oak::platform {

// One keyboard, text or mouse-button event as the window system reported it.
struct InputEvent {
  enum class Kind { key, text, mouse_button };
  enum class Action { release, press };

  Kind kind = Kind::key;
  Action action = Action::press;
  int code = 0;             // key or button number; the code point for text
  int scancode = 0;
  int mods = 0;
  bool editing_key = false; // a key that acts on text (Backspace, Enter, arrows, a Ctrl chord)
};

// Hands the toolkit its input one frame's worth at a time. The toolkit of
// this window samples key states once per frame, so a key pressed and
// released between two frames would never be seen; and it applies a frame's
// typed text before its keys, so Backspace between two characters would act
// after both. A frame therefore takes events in order up to, not including:
//   - a second event of a key or mouse button it already took,
//   - a release after a press (letting go of Ctrl right after S would
//     otherwise undo the chord before the frame sees it),
//   - text after a mouse press (the click must first make its field active),
//   - text after an editing key.
// The rest waits for the next frame.
class InputQueue {
 public:
  void push(const InputEvent& event) { pending_.push_back(event); }
  bool empty() const { return pending_.empty(); }
  std::size_t size() const { return pending_.size(); }

  std::vector<InputEvent> take_frame();

 private:
  std::deque<InputEvent> pending_;
};

}  // namespace oak::platform
