#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "highlight/grammar.hpp"
#include "highlight/scope_table.hpp"
#include "util/result.hpp"

namespace oak::hl {

// One level of the rule stack carried from line to line. Frames are never
// changed once made, so a state is shared freely between lines and caches.
struct Frame {
  Frame() = default;
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  ~Frame();

  std::shared_ptr<const Frame> parent;
  RuleId rule = kNoRule;
  std::uint32_t depth = 0;
  PathId name_scopes = kEmptyPath;     // scopes of the whole construct
  PathId content_scopes = kEmptyPath;  // plus its contentName, for the text inside
  bool begin_captured_eol = false;     // the begin match took the line ending: \G holds at the next line start
  std::shared_ptr<const std::string> end_source;  // end/while with the begin's captures filled in
  const Frame* while_below = nullptr;  // this or the nearest frame under it with a begin/while rule
};
using RuleStack = std::shared_ptr<const Frame>;

// Equal states tokenize every following text alike. Only meaningful for
// states made by the same Tokenizer (scope paths are its ids).
bool same_state(const RuleStack& a, const RuleStack& b);

// A run of a line with one scope path, from `begin` to the next token's begin
// (or the line's end).
struct Token {
  std::size_t begin;
  PathId scopes;
};

struct TokenizedLine {
  std::vector<Token> tokens;
  RuleStack state;  // the state after the line
};

// How much work one line may cost. Past either limit the rest of the line gets
// no scopes (it is drawn in the default colour), and the line hands on the
// state it started with.
struct LineLimits {
  std::size_t max_characters = 20'000;  // UTF-8 code points, the line ending included
  std::chrono::nanoseconds time_budget = std::chrono::milliseconds(20);
  // Read as a line starts and every few steps; tests pass a fake one.
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
};

// Tokenizes lines with one grammar. Holds what it learns across lines: the
// interned scope paths, compiled back-referenced end patterns and per-line
// search caches. Not for use from two threads at once.
class Tokenizer {
 public:
  explicit Tokenizer(const Grammar& grammar, LineLimits limits = {});
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  const Grammar& grammar() const { return grammar_; }
  const ScopeTable& scopes() const { return scopes_; }

  // The state before the first line of a text.
  RuleStack initial_state() const { return initial_; }

  // Tokens of `line`, which keeps its line ending, continuing from `state`.
  // `first_line` is true only for the first line of the text (\A holds there).
  // Fails on a line that is not UTF-8, on an engine error, or when the
  // grammar keeps pushing and popping rules without consuming text. A line
  // over the limits is cut short, as LineLimits says.
  Result<TokenizedLine> tokenize_line(std::string_view line, const RuleStack& state, bool first_line);
  // The same into a caller's vector (replacing its contents), for callers that
  // tokenize many lines; returns the state after the line.
  Result<RuleStack> tokenize_line(std::string_view line, const RuleStack& state, bool first_line,
                                  std::vector<Token>& tokens);

 private:
  struct Scanner;
  struct Match;
  struct LinePos {
    long enter = -1;   // where the frame was pushed on this line
    long anchor = -1;  // the anchor in force before it was pushed
  };
  struct LineTokens {
    std::vector<Token>& tokens;
    std::size_t end = 0;
    void produce(PathId scopes, std::size_t up_to);
  };
  struct OpenCapture {
    PathId scopes;
    std::size_t end;
  };
  struct Run {
    std::string_view text;  // the line, cut at the end of this run
    bool first_line;
    std::size_t pos;
    long anchor;
    std::uint32_t base_depth;  // frames at or below it came from earlier lines
    RuleStack stack;
  };

  Status run(Run& r, LineTokens& out);
  bool out_of_time();
  Status check_while(Run& r, LineTokens& out);
  Status handle_captures(const Run& r, PathId base, const std::vector<RuleId>& rules, const Captures& caps,
                         LineTokens& out);
  Result<bool> scan(const Run& r, Match& m);
  Result<bool> search_end(const Run& r, const Frame& frame, bool allow_g, Match& m);
  const CompiledPattern* dynamic_pattern(const std::string& source);
  Scanner& scanner_for(RuleId rule, bool allow_a, bool allow_g);
  PathId push_name(PathId parent, RuleId rule, bool content, std::string_view line, const Captures& caps);
  LinePos& line_pos(std::uint32_t depth);
  LinePos pos_of(const Run& r, const Frame& f);

  const Grammar& grammar_;
  LineLimits limits_;
  std::chrono::steady_clock::time_point deadline_;
  std::uint32_t steps_ = 0;  // on this line
  bool stopped_ = false;     // this line ran out of time; every loop unwinds
  ScopeTable scopes_;
  RuleStack initial_;
  std::vector<std::unique_ptr<Scanner>> scanners_;  // by rule * 4 + anchor variant
  std::unordered_map<std::string, std::unique_ptr<CompiledPattern>> dynamic_;
  std::vector<std::vector<ScopeId>> name_ids_;     // by rule, when the name is fixed
  std::vector<std::vector<ScopeId>> content_ids_;  // by rule, when the contentName is fixed
  std::vector<LinePos> line_pos_;
  std::vector<OpenCapture> open_captures_;  // shared by nested capture handling, each above its own base
  std::vector<std::unique_ptr<Match>> matches_;  // one per nesting level of run()
  std::size_t run_depth_ = 0;
  Region scratch_region_;
  std::uint64_t generation_ = 0;  // distinguishes lines for the search caches
};

}  // namespace oak::hl
