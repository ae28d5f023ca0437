/*
 * Maps a grammar's tokens onto single bytes so that a test can ask which scopes a piece of text
 * carries. The text is tokenized line by line into one scope list per byte, the lists under a
 * needle are intersected, and the joined result is searched for one scope name. A separate reader
 * loads sample text from the fixtures folder.
 */
#include "highlight_scopes.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "highlight/highlighter.hpp"
#include "highlight/tokenizer.hpp"

namespace oak::testing {

std::vector<std::vector<std::string>> scopes_per_byte(const hl::Grammar& grammar, std::string_view text) {
  hl::Tokenizer tokenizer(grammar);
  hl::RuleStack state = tokenizer.initial_state();
  std::vector<std::vector<std::string>> out;
  bool first = true;
  for (std::string_view line : hl::split_lines(text)) {
    auto result = tokenizer.tokenize_line(line, state, first);
    first = false;
    // A failed line leaves `state` untouched, so the next line resumes from the rule stack that
    // held before the failure.
    if (!result) {
      out.insert(out.end(), line.size(), std::vector<std::string>{"<error>"});
      continue;
    }
    const auto& tokens = result.value().tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      // A token ends where the next begins, the last one at the end of the line: begins 0 and 3 in
      // a 7-byte line give 3 and 4 copies.
      std::size_t end = i + 1 < tokens.size() ? tokens[i + 1].begin : line.size();
      std::vector<std::string> names;
      for (auto s : tokenizer.scopes().scopes(tokens[i].scopes)) names.emplace_back(s);
      out.insert(out.end(), end - tokens[i].begin, names);
    }
    // Carrying the stack over lets a construct opened on one line continue on the next.
    state = result.value().state;
  }
  return out;
}

namespace {

std::size_t find_occurrence(std::string_view text, std::string_view needle, int occurrence) {
  std::size_t at = text.find(needle);
  // Occurrences count from 0 and may overlap: occurrence 1 of "aa" in "aaa" is at offset 1.
  for (int i = 0; i < occurrence && at != std::string_view::npos; ++i) at = text.find(needle, at + 1);
  return at;
}

}  // namespace

std::string common_scopes(const hl::Grammar& grammar, std::string_view text, std::string_view needle,
                          int occurrence) {
  std::size_t at = find_occurrence(text, needle, occurrence);
  if (at == std::string_view::npos || needle.empty()) return "<not found>";
  auto bytes = scopes_per_byte(grammar, text);
  // Offsets in `text` index `bytes` below, which needs exactly one list per byte.
  if (bytes.size() != text.size()) return "<tokens do not cover the text>";
  std::vector<std::string> common = bytes[at];
  for (std::size_t i = at + 1; i < at + needle.size(); ++i) {
    std::vector<std::string> keep;
    for (const auto& s : common) {
      if (std::find(bytes[i].begin(), bytes[i].end(), s) != bytes[i].end()) keep.push_back(s);
    }
    common = std::move(keep);
  }
  std::string joined;
  for (const auto& s : common) joined += (joined.empty() ? "" : " ") + s;
  return joined;
}

bool has_scope(const hl::Grammar& grammar, std::string_view text, std::string_view needle, std::string_view scope,
               int occurrence) {
  // The padding gives the first and last names a neighbour to test. "string" then matches
  // "string.quoted", but not "substring" or "quoted.string".
  std::string common = " " + common_scopes(grammar, text, needle, occurrence) + " ";
  for (std::size_t at = common.find(scope); at != std::string::npos; at = common.find(scope, at + 1)) {
    char before = common[at - 1];
    char after = common[at + scope.size()];
    if (before == ' ' && (after == ' ' || after == '.')) return true;
  }
  return false;
}

std::string read_fixture(std::string_view name) {
  std::ifstream in(std::string(OAKBENCH_SOURCE_DIR) + "/tests/unit/highlight/fixtures/" + std::string(name),
                   std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace oak::testing
