#include "codegen/codegen_state.hpp"

namespace oak {

void remember_turn(std::vector<ChatTurn>& turns, ChatTurn turn) {
  turns.push_back(std::move(turn));
  const auto bytes = [&] {
    std::size_t total = 0;
    for (const ChatTurn& t : turns) total += t.prompt.size() + t.answer.size();
    return total;
  };
  // A turn too large to send again goes too, even the newest.
  while (!turns.empty() && (turns.size() > CodegenState::kMaxTurns || bytes() > CodegenState::kMaxConversationBytes))
    turns.erase(turns.begin());
}

}  // namespace oak
