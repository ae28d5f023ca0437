/*
 * Turns line numbers into byte ranges once, shifts or drops those ranges with each edit, and turns
 * the survivors back into line numbers on request. Both later steps rely on the ranges staying
 * ordered by start, and on being given the text as it stands after the latest edit.
 */
#include "build/diagnostic_anchors.hpp"

#include <algorithm>

namespace oak::build {
namespace {

// Whether [start, end) of `text` is a whole line: a line break or the text's
// edge on either side.
bool whole_line(std::string_view text, std::size_t start, std::size_t end) {
  return end <= text.size() && (start == 0 || text[start - 1] == '\n') &&
         (end == text.size() || text[end] == '\n');
}

}  // namespace

DiagnosticAnchors::DiagnosticAnchors(std::string_view text, const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1))
    starts.push_back(i + 1);
  for (const Diagnostic& d : diagnostics) {
    if (d.line < 1 || static_cast<std::size_t>(d.line) > starts.size()) continue;
    const std::size_t start = starts[static_cast<std::size_t>(d.line) - 1];
    const std::size_t end = static_cast<std::size_t>(d.line) < starts.size()
                                ? starts[static_cast<std::size_t>(d.line)] - 1
                                : text.size();
    anchors_.push_back({start, end, d});
  }
  std::stable_sort(anchors_.begin(), anchors_.end(),
                   [](const Anchor& a, const Anchor& b) { return a.start < b.start; });
}

void DiagnosticAnchors::apply_edit(std::string_view text, std::size_t pos, std::size_t removed,
                                   std::size_t inserted) {
  std::erase_if(anchors_, [&](Anchor& a) {
    // On an empty line an insertion is both before and after it: the text
    // decides, by where the line breaks now are.
    if (pos + removed <= a.start) {
      // The subtraction cannot wrap, as the removed bytes all lie before the line. Inserting 4
      // bytes at 0 moves [3, 5) to [7, 9).
      const std::size_t start = a.start - removed + inserted;
      const std::size_t end = a.end - removed + inserted;
      if (whole_line(text, start, end)) {
        a.start = start;
        a.end = end;
        return false;
      }
    }
    // An insertion exactly at the line's end keeps the anchor if it begins with a line break, but
    // drops it if it lengthens the line.
    return !(pos >= a.end && whole_line(text, a.start, a.end));
  });
}

std::vector<Diagnostic> DiagnosticAnchors::current(std::string_view text) const {
  std::vector<Diagnostic> out;
  out.reserve(anchors_.size());
  std::size_t counted = 0;
  int line = 1;
  for (const Anchor& a : anchors_) {
    // Line breaks are counted from the previous anchor on, so two anchors on one line scan nothing
    // more and get the same number.
    line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                        text.begin() + static_cast<std::ptrdiff_t>(a.start), '\n'));
    counted = a.start;
    Diagnostic& d = out.emplace_back(a.diagnostic);
    d.line = line;
  }
  return out;
}

}  // namespace oak::build
