#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oak::model_server {

// A user message as the client writes it when it sends the current program
// along: "...```rust\n<program>\n```\n\n<request>".
struct UserMessage {
  std::optional<std::string> program;  // the first ```rust block, if any
  std::string request;                 // the text after the block (before it when nothing follows); else all
};

UserMessage split_user_message(std::string_view message);

// What the demo did to a program, for the prose line of its answer.
struct DemoEdit {
  std::string what;
  std::string program;
};

// The program edited as the request asks, when it asks for a change of speed:
// "faster", "quicker", "twice as fast" halve every delay_ms(N) (to no less than
// 1), "slower", "half as fast", "twice as slow" double it. A program without
// such a call comes back unchanged, with a note that only speeds can change.
// None when the request asks no change of speed.
std::optional<DemoEdit> demo_edit(std::string_view program, std::string_view request);

}  // namespace oak::model_server
