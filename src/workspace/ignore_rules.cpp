#include "workspace/ignore_rules.hpp"

#include <fnmatch.h>

namespace oak::workspace {
namespace {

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

bool match_segments(const std::vector<std::string>& pattern, std::size_t p, const std::vector<std::string>& path,
                    std::size_t q) {
  while (p < pattern.size()) {
    if (pattern[p] == "**") {
      // Zero or more folders; a trailing "**" needs something inside.
      if (p + 1 == pattern.size()) return q < path.size();
      for (std::size_t skip = q; skip <= path.size(); ++skip)
        if (match_segments(pattern, p + 1, path, skip)) return true;
      return false;
    }
    if (q >= path.size() || ::fnmatch(pattern[p].c_str(), path[q].c_str(), 0) != 0) return false;
    ++p;
    ++q;
  }
  return q == path.size();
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
    if (match_segments(rule->segments, 0, parts, 0)) return !rule->negated;
  }
  return false;
}

}  // namespace oak::workspace
