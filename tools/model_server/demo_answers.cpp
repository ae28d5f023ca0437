/*
 * Builds the example answer for a prompt. The message is split into a quoted program and a
 * request; an edit of that program is tried first, and when the request asks for none, its words
 * pick one of the built-in programs. Both paths end in labelled(), which adds the prose line and
 * the Rust fence.
 */
#include "demo_answers.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "demo_edits.hpp"
#include "words.hpp"

namespace oak::model_server {
namespace {

#include "demo_programs.inc"  // blink_rs, counter_rs, hello_rs: the files of demo/

struct DemoProgram {
  std::string_view title;
  std::string_view source;
  std::array<std::string_view, 6> words;  // any of them in the prompt picks it
};

// Order matters: a request with words from both rows, such as "blink in a loop", gets the first
// one, the blink.
constexpr std::array<DemoProgram, 2> kChosenByWords{{
    {"an LED blink for the board", blink_rs, {"blink", "blinky", "blinking", "led", "leds", "light"}},
    {"a counting loop for the host computer", counter_rs,
     {"count", "counter", "counting", "counts", "loop", "loops"}},
}};
constexpr DemoProgram kFallback{"a hello-world for the host computer", hello_rs, {}};


std::string labelled(std::string_view what, std::string_view program) {
  std::string answer = "Demo answer from the OAKBENCH example server (no model behind it): " + std::string(what) +
                       ".\n```rust\n" + std::string(program);
  // The closing fence has to start a line, even when the program lacks a final newline.
  if (!program.empty() && program.back() != '\n') answer += '\n';
  return answer + "```\n";
}

}  // namespace

std::string demo_answer(std::string_view prompt) {
  const UserMessage message = split_user_message(prompt);
  if (message.program) {
    if (const auto edit = demo_edit(*message.program, message.request)) return labelled(edit->what, edit->program);
  }
  // The words of the quoted program would pick the blink for any request.
  const std::vector<std::string> listed = lower_case_words(message.request);
  // Lookups in the set match whole words, not parts of them.
  const std::set<std::string> words(listed.begin(), listed.end());
  const DemoProgram* chosen = &kFallback;
  for (const DemoProgram& program : kChosenByWords) {
    const bool named = std::any_of(program.words.begin(), program.words.end(),
                                   [&](std::string_view w) { return !w.empty() && words.contains(std::string(w)); });
    if (named) {
      chosen = &program;
      break;
    }
  }
  return labelled(chosen->title, chosen->source);
}

}  // namespace oak::model_server
