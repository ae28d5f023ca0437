#include "codegen/extract_code_block.hpp"

#include <optional>

#include "util/text.hpp"

namespace oak {
namespace {

constexpr std::string_view kFence = "```";

bool is_space(char c) { return c == ' ' || c == '\t'; }
bool is_line_break(char c) { return c == '\n' || c == '\r'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The info string after an opening run of backticks: the word the fence
// names its language by ("rust", "rs", "rust,ignore", "toml").
std::string_view tag_at(std::string_view text, std::size_t run_end) {
  std::size_t end = run_end;
  while (end < text.size() && !is_space(text[end]) && !is_line_break(text[end]) && text[end] != '`') ++end;
  return text.substr(run_end, end - run_end);
}

bool names_rust(std::string_view tag) {
  std::string word;
  for (char c : tag.substr(0, tag.find(','))) word += lower(c);
  return word == "rust" || word == "rs";
}

// Where the code after an opening run begins: a tag that ends its line is
// never part of the code, nor is a Rust tag before a closing fence.
std::size_t code_start(std::string_view text, std::size_t run_end) {
  const std::string_view tag = tag_at(text, run_end);
  std::size_t after = run_end + tag.size();
  std::size_t rest = after;
  while (rest < text.size() && is_space(text[rest])) ++rest;
  if (rest < text.size() && is_line_break(text[rest])) return rest + 1;
  return names_rust(tag) ? after : run_end;
}

// Text between `open_end` and the first fence at or after it.
std::optional<std::string_view> up_to_next_fence(std::string_view text, std::size_t open_end) {
  const std::size_t close = text.find(kFence, open_end);
  if (close == std::string_view::npos) return std::nullopt;
  return text.substr(open_end, close - open_end);
}

std::size_t run_end_at(std::string_view text, std::size_t open) {
  std::size_t end = open;
  while (end < text.size() && text[end] == '`') ++end;
  return end;
}

// The first fence tagged Rust ("rust" or "rs", any case), if any.
std::optional<std::size_t> first_rust_fence(std::string_view text) {
  for (std::size_t at = text.find(kFence); at != std::string_view::npos; at = text.find(kFence, at)) {
    const std::size_t run_end = run_end_at(text, at);
    if (names_rust(tag_at(text, run_end))) return at;
    at = run_end;
  }
  return std::nullopt;
}

std::optional<std::string_view> rust_block(std::string_view text) {
  const auto open = first_rust_fence(text);
  if (!open) return std::nullopt;
  // No fence after the first Rust fence means none after any later one.
  return up_to_next_fence(text, code_start(text, run_end_at(text, *open)));
}

std::optional<std::string_view> any_block(std::string_view text) {
  // The opening is two backticks and then every further backtick of the run.
  const std::size_t open = text.find("``");
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t run_end = run_end_at(text, open);
  if (auto block = up_to_next_fence(text, code_start(text, run_end))) return block;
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
  if (first_rust_fence(answer)) return !rust_block(answer);
  if (answer.find(kFence) == std::string_view::npos) return false;
  return !any_block(answer);
}

}  // namespace oak
