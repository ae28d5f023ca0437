/*
 * Checks how remember_turn bounds a conversation: a table of cases feeds turns into an empty list
 * one by one, then compares the prompts still held, which show the survivors and their order.
 */
#include "codegen/codegen_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oak {
namespace {

std::vector<std::string> prompts_of(const std::vector<ChatTurn>& turns) {
  std::vector<std::string> prompts;
  for (const ChatTurn& turn : turns) prompts.push_back(turn.prompt);
  return prompts;
}

TEST(RememberTurn, KeepsTheNewestTurnsWithinTheTurnAndByteBounds) {
  // A prompt here is one digit, so a turn weighs its answer plus one byte: two answers of kBytes /
  // 2 - 1 just fill an even bound, while an answer of kBytes is over it alone.
  const std::size_t kBytes = CodegenState::kMaxConversationBytes;
  const struct {
    const char* name;
    std::vector<std::size_t> answer_sizes;  // one turn each, prompts "0", "1", ...
    std::vector<std::string> kept;
  } cases[] = {
      {"within both bounds", {10, 10, 10}, {"0", "1", "2"}},
      {"a ninth turn drops the first", {1, 1, 1, 1, 1, 1, 1, 1, 1}, {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"bytes drop the oldest first", {kBytes / 2, kBytes / 2, 10}, {"1", "2"}},
      {"exactly at the byte bound", {kBytes / 2 - 1, kBytes / 2 - 1}, {"0", "1"}},
      {"a turn too large to send again goes too", {10, kBytes}, {}},
  };
  for (const auto& c : cases) {
    std::vector<ChatTurn> turns;
    for (std::size_t i = 0; i < c.answer_sizes.size(); ++i)
      remember_turn(turns, ChatTurn{std::to_string(i), std::string(c.answer_sizes[i], 'a')});
    EXPECT_EQ(prompts_of(turns), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace oak
