/*
 * Turns lines of text into runs of colour. Each line goes through the tokenizer, the scope path of
 * each token is looked up as a colour, and neighbouring tokens of one colour become a single span.
 * The rule stack that comes back with a line has to be passed in with the next, so a text is
 * worked through in order. Colours found are kept by path id and serve later lines too.
 */
#include "highlight/highlighter.hpp"

#include <cstring>
#include <utility>

#include "util/text.hpp"

namespace oak::hl {

Highlighter::Highlighter(const Grammar& grammar, const Theme& theme, LineLimits limits)
    : tokenizer_(grammar, std::move(limits)), theme_(theme) {}

Rgba Highlighter::colour_of(PathId scopes) {
  const ScopeTable& table = tokenizer_.scopes();
  // Tokenizing can add paths to the table, so both vectors are stretched here to cover ids made
  // since the last call; new slots start as not known.
  if (colours_.size() < table.path_count()) {
    colours_.resize(table.path_count());
    colour_known_.resize(table.path_count(), false);
  }
  if (scopes == kEmptyPath || colour_known_[scopes]) {
    return scopes == kEmptyPath ? theme_.default_foreground() : colours_[scopes];
  }
  // A path's colour is its innermost scope's rule or else its parent's: work
  // down from the nearest known ancestor, so deep paths cost one step each.
  std::vector<PathId> pending;
  for (PathId p = scopes; p != kEmptyPath && !colour_known_[p]; p = table.parent(p)) pending.push_back(p);
  // Outermost first, because each step reads the colour of its parent. For a > b > c with only a
  // known, pending holds c, b and b is settled before c.
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    PathId p = *it;
    PathId up = table.parent(p);
    Rgba inherited = up == kEmptyPath ? theme_.default_foreground() : colours_[up];
    // The parent scopes go in as a callable, so the list is built only if the theme asks for it.
    auto own = theme_.innermost_foreground(table.scope_name(table.leaf(p)), [&] { return table.scopes(up); });
    colours_[p] = own.value_or(inherited);
    colour_known_[p] = true;
  }
  return colours_[scopes];
}

LineSpans Highlighter::unstyled(std::string_view line) const {
  if (line.empty()) return {};
  return {StyledSpan{0, line.size(), theme_.default_foreground()}};
}

Result<HighlightedLine> Highlighter::highlight_line(std::string_view line, const RuleStack& state,
                                                    bool first_line) {
  auto next = tokenizer_.tokenize_line(line, state, first_line, tokens_);
  if (!next) return next.error();
  HighlightedLine out;
  out.state = std::move(next.value());
  const auto& list = tokens_;
  out.spans.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A token runs to the start of the next one, the last to the end of the line: begins 0, 4, 9
    // in a 12-byte line give 0-4, 4-9 and 9-12. If the first two share a colour, the spans are 0-9
    // and 9-12.
    std::size_t end = i + 1 < list.size() ? list[i + 1].begin : line.size();
    Rgba colour = colour_of(list[i].scopes);
    if (!out.spans.empty() && out.spans.back().foreground == colour) {
      out.spans.back().end = end;
    } else {
      out.spans.push_back(StyledSpan{list[i].begin, end, colour});
    }
  }
  return out;
}

// The pieces are views into `text`, which must outlive them. Anything already in `out` is dropped,
// but its storage is reused.
void split_lines(std::string_view text, std::vector<std::string_view>& out) {
  out.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = next_line_start(text, start);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end;
  }
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> out;
  split_lines(text, out);
  return out;
}

std::vector<LineSpans> highlight_text(std::string_view text, const Grammar& grammar, const Theme& theme) {
  Highlighter highlighter(grammar, theme);
  RuleStack state = highlighter.initial_state();
  std::vector<LineSpans> out;
  bool first = true;
  for (std::string_view line : split_lines(text)) {
    auto result = highlighter.highlight_line(line, state, first);
    if (result) {
      out.push_back(std::move(result.value().spans));
      state = std::move(result.value().state);
    } else {
      out.push_back(highlighter.unstyled(line));
    }
    first = false;
  }
  return out;
}

}  // namespace oak::hl
