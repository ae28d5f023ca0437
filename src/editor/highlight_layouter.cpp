/*
 * Picks a grammar by file name and keeps a buffer's coloured lines between draws. layout() hands
 * the text to the cache unless the same version is already fully coloured.
 */
#include "editor/highlight_layouter.hpp"

#include <utility>

#include "highlight/syntax_set.hpp"
#include "highlight/theme.hpp"

namespace oak::editor {

const hl::Grammar& editor_grammar(const hl::SyntaxSet& syntax_set, const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  const auto dot = name.rfind('.');
  // ".gitignore" has its only dot in front and counts as having no extension.
  if (dot == std::string::npos || dot == 0) return syntax_set.plain_text();
  const hl::Grammar* grammar = syntax_set.find_by_extension(std::string_view(name).substr(dot + 1));
  return grammar ? *grammar : syntax_set.plain_text();
}

HighlightLayouter::HighlightLayouter(std::shared_ptr<const hl::SyntaxSet> syntax_set,
                                     std::shared_ptr<const hl::Theme> theme, const hl::Grammar& grammar)
    : syntax_set_(std::move(syntax_set)), theme_(std::move(theme)), grammar_(&grammar), cache_(grammar, *theme_) {}

const std::vector<HighlightLayouter::Line>& HighlightLayouter::layout(
    std::string_view text, std::optional<std::uint64_t> version, std::optional<std::chrono::nanoseconds> budget) {
  // A call without a version goes to the cache each time, as does one whose colouring was cut
  // short by its budget.
  if (version && version == version_ && cache_.complete()) {
    rehighlighted_ = 0;
    return cache_.lines();
  }
  version_ = version;
  hl::HighlightCache::Budget limit;
  if (budget) limit.deadline = std::chrono::steady_clock::now() + *budget;
  const auto& lines = cache_.update(text, limit);
  rehighlighted_ = cache_.rehighlighted();
  return lines;
}

}  // namespace oak::editor
