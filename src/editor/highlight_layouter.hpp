#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "highlight/highlight_cache.hpp"

namespace oak::hl {
class SyntaxSet;
class Theme;
class Grammar;
}  // namespace oak::hl

namespace oak::editor {

// The grammar a file is coloured with: the set's grammar for its extension
// (the part after the last dot of its name, unless that dot begins the
// name), else plain text: LICENSE, README and notes.txt are not Rust.
const hl::Grammar& editor_grammar(const hl::SyntaxSet& syntax_set, const std::filesystem::path& file);

// Colours a buffer for drawing: its lines (each with its line ending) and,
// per line, spans that cover every byte once and in order, each with the
// theme's foreground for it. Identical to highlighting the whole buffer from
// its first line, but remembered per line, so an unchanged buffer costs
// nothing and an edit re-highlights from the changed line until the parse
// state meets the remembered one.
class HighlightLayouter {
 public:
  using Line = hl::HighlightCache::Line;

  // Colours with `grammar`, one of `syntax_set`'s.
  HighlightLayouter(std::shared_ptr<const hl::SyntaxSet> syntax_set, std::shared_ptr<const hl::Theme> theme,
                    const hl::Grammar& grammar);

  // The lines of `text`. `version` names the text's state (an editor model's
  // version): asking again with the same version returns the lines at once,
  // once they are all coloured. With a time budget the colouring may stop
  // part way (the lines after it come with no spans: draw them plain), and
  // goes on with the next call.
  const std::vector<Line>& layout(std::string_view text, std::optional<std::uint64_t> version = {},
                                  std::optional<std::chrono::nanoseconds> budget = {});
  // The lines as the last layout() left them.
  const std::vector<Line>& lines() const { return cache_.lines(); }
  // Whether every line is coloured; if not, a later layout() goes on.
  bool complete() const { return cache_.complete(); }

  // Lines highlighted by the last layout (0 when nothing had changed).
  std::size_t rehighlighted() const { return rehighlighted_; }
  const hl::Theme& theme() const { return *theme_; }
  bool made_for(const hl::SyntaxSet* syntax_set, const hl::Theme* theme, const hl::Grammar* grammar) const {
    return syntax_set == syntax_set_.get() && theme == theme_.get() && grammar == grammar_;
  }

 private:
  std::shared_ptr<const hl::SyntaxSet> syntax_set_;
  std::shared_ptr<const hl::Theme> theme_;
  const hl::Grammar* grammar_;
  hl::HighlightCache cache_;
  std::optional<std::uint64_t> version_;
  std::size_t rehighlighted_ = 0;
};

}  // namespace oak::editor
