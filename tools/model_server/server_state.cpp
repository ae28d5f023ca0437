/*
 * Prefers the fixed text to the demo's, even when it is empty.
 */
#include "server_state.hpp"

#include "demo_answers.hpp"

namespace oak::model_server {

std::string answer_for(const ServerState& state, std::string_view prompt) {
  return state.fixed_answer ? *state.fixed_answer : demo_answer(prompt);
}

}  // namespace oak::model_server
