#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "highlight/theme.hpp"
#include "highlight/tokenizer.hpp"
#include "util/result.hpp"

namespace oak::hl {

// A run of one line in one colour. Offsets are bytes within the line; the
// spans of a line cover every byte of it exactly once, in order, and
// neighbouring spans differ in colour.
struct StyledSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  Rgba foreground;
  friend bool operator==(const StyledSpan&, const StyledSpan&) = default;
};
using LineSpans = std::vector<StyledSpan>;

struct HighlightedLine {
  LineSpans spans;
  RuleStack state;  // after the line
};

// A line highlighter: a tokenizer for one grammar plus the colours of one
// theme. Grammar and theme must outlive it. GUI thread only.
class Highlighter {
 public:
  Highlighter(const Grammar& grammar, const Theme& theme, LineLimits limits = {});

  RuleStack initial_state() const { return tokenizer_.initial_state(); }
  const Tokenizer& tokenizer() const { return tokenizer_; }
  const Theme& theme() const { return theme_; }

  // Colours of `line` (with its line ending), continuing from `state`.
  Result<HighlightedLine> highlight_line(std::string_view line, const RuleStack& state, bool first_line);

  // What a line that cannot be highlighted is drawn as: all of it in the
  // theme's default foreground.
  LineSpans unstyled(std::string_view line) const;

  Rgba colour_of(PathId scopes);

 private:
  Tokenizer tokenizer_;
  const Theme& theme_;
  std::vector<Rgba> colours_;       // by scope path
  std::vector<bool> colour_known_;  // by scope path
  std::vector<Token> tokens_;       // scratch for one line
};

// `text` cut into lines that keep their '\n' (and a '\r' before it). The last
// line may lack a '\n'; an empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);
void split_lines(std::string_view text, std::vector<std::string_view>& out);

// Highlights `text` from its first line with a fresh highlighter. A line that
// fails is one span in the default foreground, and the next line goes on
// from the state before it.
std::vector<LineSpans> highlight_text(std::string_view text, const Grammar& grammar, const Theme& theme);

}  // namespace oak::hl
