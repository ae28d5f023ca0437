#include "codegen/extract_code_block.hpp"

#include <optional>

#include "util/text.hpp"

namespace oak {
namespace {

constexpr std::string_view kFence = "```";

// Text between `open_end` and the first fence at or after it.
std::optional<std::string_view> up_to_next_fence(std::string_view text, std::size_t open_end) {
  const std::size_t close = text.find(kFence, open_end);
  if (close == std::string_view::npos) return std::nullopt;
  return text.substr(open_end, close - open_end);
}

std::optional<std::string_view> rust_block(std::string_view text) {
  constexpr std::string_view kRustFence = "```rust";
  const std::size_t open = text.find(kRustFence);
  if (open == std::string_view::npos) return std::nullopt;
  // No fence after the first Rust fence means none after any later one.
  return up_to_next_fence(text, open + kRustFence.size());
}

std::optional<std::string_view> any_block(std::string_view text) {
  // The opening is two backticks and then every further backtick of the run.
  const std::size_t open = text.find("``");
  if (open == std::string_view::npos) return std::nullopt;
  std::size_t run_end = open + 2;
  while (run_end < text.size() && text[run_end] == '`') ++run_end;
  if (auto block = up_to_next_fence(text, run_end)) return block;
  // Giving back backticks lets a run of five or more close on itself, empty.
  if (run_end - open >= 5) return std::string_view();
  return std::nullopt;
}

}  // namespace

std::string extract_code_block(std::string_view answer) {
  std::optional<std::string_view> block = rust_block(answer);
  if (!block) block = any_block(answer);
  return std::string(trim_unicode_whitespace(block.value_or(answer)));
}

bool code_block_left_open(std::string_view answer) {
  if (answer.find("```rust") != std::string_view::npos) return !rust_block(answer);
  if (answer.find(kFence) == std::string_view::npos) return false;
  return !any_block(answer);
}

}  // namespace oak
