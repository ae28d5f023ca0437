#include "workspace/ignore_rules.hpp"

#include <fnmatch.h>

namespace oak::workspace {
namespace {

constexpr std::size_t kMaxPatternBytes = 1024;

std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t slash = text.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? text.size() : slash;
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Trailing blanks go unless escaped with a backslash.
std::string_view trim_trailing_blanks(std::string_view line) {
  while (!line.empty() && line.back() == ' ' && !(line.size() >= 2 && line[line.size() - 2] == '\\'))
    line.remove_suffix(1);
  return line;
}

// Whether the pattern's segments match the path's, "**" standing for any
// number of folders. By a table over (pattern, path) positions: a cloned
// project's .gitignore may stack "**" so that trying each split in turn
// would take forever.
bool match_segments(const std::vector<std::string>& pattern, const std::vector<std::string>& path) {
  const std::size_t columns = path.size() + 1;
  // below[q]: pattern[p + 1 ..] matches path[q ..]; here[q] the same for p.
  std::vector<char> below(columns, 0), here(columns, 0);
  below[path.size()] = 1;
  for (std::size_t p = pattern.size(); p-- > 0;) {
    const bool any_folders = pattern[p] == "**";
    const bool last = p + 1 == pattern.size();
    for (std::size_t q = columns; q-- > 0;) {
      if (any_folders) {
        // A trailing "**" needs something inside.
        here[q] = last ? q < path.size() : (below[q] || (q < path.size() && here[q + 1]));
      } else {
        here[q] = q < path.size() && below[q + 1] && ::fnmatch(pattern[p].c_str(), path[q].c_str(), 0) == 0;
      }
    }
    std::swap(below, here);
  }
  return below[0] != 0;
}

}  // namespace

void IgnoreRules::add(std::string_view text, std::string_view base) {
  std::string prefix(base);
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // No hand-written pattern is this long; matching one could take long.
    if (line.size() > kMaxPatternBytes) continue;
    line = trim_trailing_blanks(line);
    if (line.empty() || line.front() == '#') continue;
    Rule rule;
    rule.base = prefix;
    if (line.front() == '!') {
      rule.negated = true;
      line.remove_prefix(1);
    } else if (line.starts_with("\\!") || line.starts_with("\\#")) {
      line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '/') {
      rule.folders_only = true;
      line.remove_suffix(1);
    }
    // A slash at the start or in the middle ties the pattern to its folder.
    const bool anchored = line.find('/') != std::string_view::npos;
    rule.segments = split(line);
    if (rule.segments.empty()) continue;
    if (!anchored) rule.segments.insert(rule.segments.begin(), "**");
    rules_.push_back(std::move(rule));
  }
}

bool IgnoreRules::ignored(std::string_view path, bool is_folder) const {
  std::vector<std::string> parts;
  bool split_done = false;
  std::string_view split_for;
  for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
    if (rule->folders_only && !is_folder) continue;
    if (!path.starts_with(rule->base)) continue;
    const std::string_view below = path.substr(rule->base.size());
    if (!split_done || split_for != below) {
      parts = split(below);
      split_for = below;
      split_done = true;
    }
    if (match_segments(rule->segments, parts)) return !rule->negated;
  }
  return false;
}

}  // namespace oak::workspace
