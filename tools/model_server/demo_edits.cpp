/*
 * Changes the blink speed of a quoted Rust program by editing its text. split_user_message
 * separates the program from the request; demo_edit looks for a speed phrase in the request, then
 * rewrites the literal arguments of delay_ms calls and words what changed. The calls are found by
 * text search, not by parsing Rust, so one inside a comment is edited too, and the text between
 * the literals is copied as it stands.
 */
#include "demo_edits.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "words.hpp"

namespace oak::model_server {
namespace {

enum class Speed { Faster, Slower };

struct SpeedPhrase {
  std::array<std::string_view, 3> words;  // empty ones at the end
  Speed speed;
};

constexpr std::array<SpeedPhrase, 6> kSpeedPhrases{{
    {{"twice", "as", "fast"}, Speed::Faster},
    {{"twice", "as", "slow"}, Speed::Slower},
    {{"half", "as", "fast"}, Speed::Slower},
    {{"faster"}, Speed::Faster},
    {{"quicker"}, Speed::Faster},
    {{"slower"}, Speed::Slower},
}};

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}


// Compares the phrase with the words from `at` on. An empty slot ends the phrase, and a request
// that runs out before the phrase does is no match.
bool phrase_at(const std::vector<std::string>& words, std::size_t at, const SpeedPhrase& phrase) {
  for (const std::string_view word : phrase.words) {
    if (word.empty()) break;
    if (at >= words.size() || words[at] != word) return false;
    ++at;
  }
  return true;
}

// The change of speed the request asks for; the first phrase that names one
// wins.
std::optional<Speed> speed_change(std::string_view request) {
  const std::vector<std::string> words = lower_case_words(request);
  // Positions are the outer loop, so the earliest phrase in the request wins, not the earliest in
  // the table: "slower, not faster" gives Slower.
  for (std::size_t at = 0; at < words.size(); ++at)
    for (const SpeedPhrase& phrase : kSpeedPhrases)
      if (phrase_at(words, at, phrase)) return phrase.speed;
  return std::nullopt;
}

bool is_identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Where the number literal of the call whose argument list starts at `open`
// lies, with its value: "delay_ms( 1_000u32 )" gives the span of "1_000".
struct Literal {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::uint64_t value = 0;
};

// Gives none when the argument does not start with a digit or when more than a suffix and blanks
// stands before the closing parenthesis, so delay_ms(period) and delay_ms(2 * 250) stay as they
// are.
std::optional<Literal> sole_literal_argument(std::string_view code, std::size_t open) {
  std::size_t i = open;
  while (i < code.size() && (code[i] == ' ' || code[i] == '\t')) ++i;
  Literal literal{i, i, 0};
  std::string digits;
  while (i < code.size() && (std::isdigit(static_cast<unsigned char>(code[i])) || (code[i] == '_' && i > literal.begin))) {
    if (code[i] != '_') digits += code[i];
    ++i;
  }
  literal.end = i;
  // Eighteen digits fit in 64 bits even when doubled, so neither from_chars nor the doubling in
  // scale_delays can overflow.
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  std::from_chars(digits.data(), digits.data() + digits.size(), literal.value);
  while (i < code.size() && is_identifier_char(code[i])) ++i;  // a type suffix such as u32
  while (i < code.size() && (code[i] == ' ' || code[i] == '\t')) ++i;
  if (i >= code.size() || code[i] != ')') return std::nullopt;
  return literal;
}

struct ScaledDelays {
  std::string program;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> changes;  // each distinct one once, in order
};

ScaledDelays scale_delays(std::string_view program, Speed speed) {
  constexpr std::string_view kCall = "delay_ms(";
  constexpr std::uint64_t kLargest = 0xFFFF'FFFF;  // delay_ms takes a u32
  ScaledDelays out;
  // End of the part of the program already dealt with. Each literal found first brings over the
  // text since the previous one; the tail follows after the loop.
  std::size_t copied = 0;
  for (std::size_t at = program.find(kCall); at != std::string_view::npos; at = program.find(kCall, at + 1)) {
    // A longer name that ends in delay_ms, such as my_delay_ms, is another function.
    if (at > 0 && is_identifier_char(program[at - 1])) continue;
    const auto literal = sole_literal_argument(program, at + kCall.size());
    if (!literal) continue;
    // 500 becomes 250 or 1000. Halving rounds down, so without the lower bound 1 would become 0;
    // doubling stops at the largest u32.
    const std::uint64_t scaled =
        speed == Speed::Faster ? std::max<std::uint64_t>(1, literal->value / 2) : std::min(kLargest, literal->value * 2);
    out.program.append(program.substr(copied, literal->begin - copied));
    out.program += std::to_string(scaled);
    copied = literal->end;
    const std::pair change{literal->value, scaled};
    if (std::find(out.changes.begin(), out.changes.end(), change) == out.changes.end()) out.changes.push_back(change);
  }
  out.program.append(program.substr(copied));
  return out;
}

// Delays of 500, 500 and 250, halved, read "(500 ms → 250 ms, 250 ms → 125 ms)".
std::string described(const ScaledDelays& scaled, Speed speed) {
  std::string text = std::string("the current program with the blink delays ") +
                     (speed == Speed::Faster ? "halved" : "doubled") + " (";
  for (std::size_t i = 0; i < scaled.changes.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(scaled.changes[i].first) + " ms → " + std::to_string(scaled.changes[i].second) + " ms";
  }
  return text + ")";
}

// The end of the line that starts the block's code, after "```rust" and
// nothing but blanks; npos when the fence is not alone on its line.
std::size_t code_start(std::string_view message, std::size_t fence_end) {
  std::size_t i = fence_end;
  while (i < message.size() && (message[i] == ' ' || message[i] == '\t' || message[i] == '\r')) ++i;
  // A message that ends right after the fence has an empty program rather than none.
  if (i >= message.size()) return message.size();
  return message[i] == '\n' ? i + 1 : std::string_view::npos;
}

}  // namespace

UserMessage split_user_message(std::string_view message) {
  constexpr std::string_view kOpen = "```rust";
  for (std::size_t open = message.find(kOpen); open != std::string_view::npos;
       open = message.find(kOpen, open + 1)) {
    const std::size_t code = code_start(message, open + kOpen.size());
    // A fence with more on its line, such as one tagged "rust,ignore", is passed over and the
    // search goes on.
    if (code == std::string_view::npos) continue;
    // The closing fence starts a line.
    std::size_t close = code;
    // Steps from line start to line start. Without a closing fence the program runs to the end of
    // the message, and the request is then taken from before the block.
    while (close < message.size() && message.compare(close, 3, "```") != 0) {
      const std::size_t line_end = message.find('\n', close);
      close = line_end == std::string_view::npos ? message.size() : line_end + 1;
    }
    // The rest of the closing fence's line is not part of the request; min turns npos into the end
    // of the message.
    const std::size_t after_close = std::min(message.size(), message.find('\n', close));
    UserMessage split{std::string(message.substr(code, close - code)),
                      std::string(trimmed(message.substr(after_close)))};
    if (split.request.empty()) split.request = std::string(trimmed(message.substr(0, open)));
    return split;
  }
  return UserMessage{std::nullopt, std::string(message)};
}

std::optional<DemoEdit> demo_edit(std::string_view program, std::string_view request) {
  const auto speed = speed_change(request);
  if (!speed) return std::nullopt;
  ScaledDelays scaled = scale_delays(program, *speed);
  if (scaled.changes.empty()) {
    return DemoEdit{"the demo can only change blink speeds, the numbers in delay_ms(N) calls, and the current "
                    "program has none, so here it is unchanged",
                    std::string(program)};
  }
  return DemoEdit{described(scaled, *speed), std::move(scaled.program)};
}

}  // namespace oak::model_server
