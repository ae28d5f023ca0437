/*
 * Chooses the text that answers a prompt.
 */
#include "server_state.hpp"

#include <algorithm>

#include "demo_answers.hpp"

namespace oak::model_server {

std::string answer_for(const ServerState& state, std::string_view prompt) {
  if (state.fixed_answers.empty()) return demo_answer(prompt);
  // With two files the indexes run 0, 1, 1; size() - 1 cannot wrap, as the list isn't empty here.
  const std::size_t n = std::min(state.answered++, state.fixed_answers.size() - 1);
  return state.fixed_answers[n];
}

}  // namespace oak::model_server
