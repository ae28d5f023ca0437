#pragma once

#include <string>
#include <string_view>

namespace oak::model_server {

// A labelled example answer chosen by the words of the prompt: an LED blink
// for the board, a counting loop, or a hello-world. Prose line, then the
// program fenced as Rust. A prompt that quotes the current program in a
// ```rust block is answered by the words after the block, and when those ask
// for it faster or slower, with that program edited (see demo_edits.hpp).
std::string demo_answer(std::string_view prompt);

}  // namespace oak::model_server
