/*
 * These tests check how a burst of input events is cut into frames. Each case is written as a line
 * of short words, which parse turns into events for the queue; frames_for then takes frames until
 * the queue is empty and writes them back as words with bars between them. Comparing that text
 * checks both the order of events and the places of the cuts.
 */
#include "platform/input_queue.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace oak::platform {
namespace {

// Events written as words: "k65+" / "k65-" a key pressed / released, "e259+"
// an editing key, "m0+" / "m0-" a mouse button, "t97" typed text.
InputEvent parse(const std::string& word) {
  InputEvent e;
  const char kind = word[0];
  e.kind = kind == 't' ? InputEvent::Kind::text : kind == 'm' ? InputEvent::Kind::mouse_button : InputEvent::Kind::key;
  e.editing_key = kind == 'e';
  // stoi stops at the first character that is no digit, so "65+" gives 65 and the sign is left for
  // the action.
  e.code = std::stoi(word.substr(1));
  // Text words end in a digit and so count as presses.
  e.action = word.back() == '-' ? InputEvent::Action::release : InputEvent::Action::press;
  return e;
}

std::string word(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  if (e.kind == Kind::text) return "t" + std::to_string(e.code);
  const char kind = e.kind == Kind::mouse_button ? 'm' : e.editing_key ? 'e' : 'k';
  return kind + std::to_string(e.code) + (e.action == InputEvent::Action::release ? "-" : "+");
}

// All frames the queue hands out for one burst of events, as "a b | c".
std::string frames_for(const std::string& burst) {
  InputQueue queue;
  std::istringstream in(burst);
  for (std::string w; in >> w;) queue.push(parse(w));
  std::string out;
  // The guard bounds the loop, so a queue that never empties fails the comparison instead of
  // hanging the suite.
  for (int guard = 0; !queue.empty() && guard < 100; ++guard) {
    if (!out.empty()) out += " | ";
    std::string frame;
    for (const InputEvent& e : queue.take_frame()) frame += (frame.empty() ? "" : " ") + word(e);
    out += frame;
  }
  return out;
}

TEST(InputQueue, SplitsABurstSoTheToolkitSeesEveryEventInOrder) {
  struct Case {
    const char* what;
    const char* burst;
    const char* frames;
  };
  // In no expected frame does a release follow a press. A press may follow the release of another
  // key, as in "k65- k66+", but not of the same key, as in "k65- | k65+". Thus "k65+ t97 k65- k66+
  // t98 k66-" is cut before each of its two releases and gives three frames.
  const Case cases[] = {
      {"press and release of Enter between two frames", "e257+ e257-", "e257+ | e257-"},
      {"Ctrl+S as a chord", "k341+ e83+ e83- k341-", "k341+ e83+ | e83- k341-"},
      {"Ctrl let go before S", "k341+ e83+ k341- e83-", "k341+ e83+ | k341- e83-"},
      {"a key pressed again in one burst", "k65- k65+", "k65- | k65+"},
      {"typed letters: each key's release waits", "k65+ t97 k65- k66+ t98 k66-", "k65+ t97 | k65- k66+ t98 | k66-"},
      {"rolled-over letters", "k65+ k66+ k65- k66-", "k65+ k66+ | k65- k66-"},
      {"text alone goes at once", "t97 t98 t99", "t97 t98 t99"},
      {"Backspace between two characters keeps its place", "t97 e259+ e259- t98", "t97 e259+ | e259- t98"},
      {"text after a click waits for the click", "m0+ m0- t120", "m0+ | m0- t120"},
      {"a click and a key released in one burst", "m0+ k65-", "m0+ | k65-"},
      {"a release alone is not held back", "e257-", "e257-"},
      {"different keys held together", "k65+ k66+ k67+", "k65+ k66+ k67+"},
  };
  for (const Case& c : cases) EXPECT_EQ(frames_for(c.burst), c.frames) << c.what;
}

TEST(InputQueue, AnEmptyQueueGivesAnEmptyFrame) {
  InputQueue queue;
  EXPECT_TRUE(queue.take_frame().empty());
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace oak::platform
