#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/regex.hpp"
#include "util/result.hpp"

namespace oak::hl {

using RuleId = std::uint32_t;
inline constexpr RuleId kNoRule = std::numeric_limits<RuleId>::max();

// A pattern source compiled once for every combination of the anchors it uses:
// \A holds only at the start of the first line, \G only at the anchor position.
class CompiledPattern {
 public:
  static Result<CompiledPattern> compile(std::string source);

  const std::string& source() const { return source_; }
  AnchorUse anchors() const { return anchors_; }
  const Regex& variant(bool allow_a, bool allow_g) const;

 private:
  std::string source_;
  AnchorUse anchors_;
  std::array<std::shared_ptr<const Regex>, 4> variants_;  // index: allow_a | allow_g << 1
};

// A `name` or `contentName`: one or more scopes separated by spaces, which may
// take text from the match ($1, ${1:/downcase}).
struct ScopeName {
  std::string text;
  bool uses_captures = false;
  bool empty() const { return text.empty(); }
};

enum class RuleKind : std::uint8_t {
  kMatch,        // `match` with `captures`
  kIncludeOnly,  // only `patterns` (the grammar root, repository groups)
  kBeginEnd,     // `begin` .. `end`
  kBeginWhile,   // `begin`, continued on each line that starts with `while`
  kCapture,      // one entry of a captures table
};

struct Rule {
  RuleKind kind = RuleKind::kIncludeOnly;
  ScopeName name;
  ScopeName content_name;
  std::optional<CompiledPattern> match;  // `match` or `begin`
  std::string end_source;                // `end` or `while`, as written
  std::optional<CompiledPattern> end;    // compiled when it has no back-references
  bool end_has_back_references = false;
  bool apply_end_pattern_last = false;
  // Capture rules by group number, kNoRule where a group has none. For
  // begin/end and begin/while rules `captures` is the begin side.
  std::vector<RuleId> captures;
  std::vector<RuleId> end_captures;  // `endCaptures` or `whileCaptures`
  std::vector<RuleId> patterns;      // as written, includes resolved
  // Match, begin/end and begin/while rules reachable through `patterns`, in
  // priority order, with include-only rules expanded.
  std::vector<RuleId> flat_patterns;
};

// A TextMate grammar compiled into a table of rules. Immutable once built;
// shared by every tokenizer that uses it.
class Grammar {
 public:
  // Compiles each JSON grammar of `sources`; an include of another scope
  // ("source.x", "source.x#rule") is resolved among the same sources.
  static Result<std::vector<std::shared_ptr<const Grammar>>> compile_all(
      const std::vector<std::string_view>& sources);
  // A single self-contained grammar.
  static Result<std::shared_ptr<const Grammar>> parse(std::string_view json_text);
  // A grammar without rules: every line is one token of `scope_name`.
  static std::shared_ptr<const Grammar> empty(std::string scope_name, std::string name);

  const std::string& scope_name() const { return scope_name_; }
  const std::string& name() const { return name_; }
  const std::vector<std::string>& file_types() const { return file_types_; }

  RuleId root() const { return root_; }
  const Rule& rule(RuleId id) const { return rules_[id]; }
  std::size_t rule_count() const { return rules_.size(); }

 private:
  friend class GrammarCompiler;
  std::string scope_name_;
  std::string name_;
  std::vector<std::string> file_types_;
  RuleId root_ = kNoRule;
  std::vector<Rule> rules_;
};

// `name` with $N and ${N:/downcase|/upcase} replaced by text of the captures.
std::string expand_scope_name(std::string_view name, std::string_view line, const Captures& captures);

}  // namespace oak::hl
