#include "highlight/tokenizer.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace oak::hl {
namespace {

constexpr RuleId kEndRule = kNoRule;  // the frame's own end pattern
constexpr std::size_t npos = CaptureRange::npos;
// Steps in a row that consume nothing before a line is given up. The guards
// below stop every loop we know of; this stops the ones we do not.
constexpr std::size_t kMaxStalls = 1000;
// Back-referenced end patterns kept compiled; beyond it the cache restarts.
constexpr std::size_t kMaxDynamicPatterns = 512;
// Reading the clock costs about as much as a step, so it is read only every
// so many steps.
constexpr std::uint32_t kStepsPerClockRead = 16;

unsigned variant_index(bool allow_a, bool allow_g) { return (allow_a ? 1U : 0U) | (allow_g ? 2U : 0U); }

// The length in bytes of the first `limit` characters of `line` (all of it
// when it is no longer). A line of no more bytes than that has no more
// characters either, so ordinary lines are not walked.
std::size_t cut_at(std::string_view line, std::size_t limit) {
  if (line.size() <= limit) return line.size();
  std::size_t characters = 0;
  for (std::size_t at = 0; at < line.size(); ++at) {
    // Every byte but a continuation byte (10xxxxxx) starts a character.
    if ((static_cast<unsigned char>(line[at]) & 0xC0U) != 0x80U && characters++ == limit) return at;
  }
  return line.size();
}

}  // namespace

Frame::~Frame() {
  // A deep stack (thousands of nested comments) is released one frame at a
  // time instead of by recursion through the parents' destructors.
  RuleStack up = std::move(parent);
  while (up && up.use_count() == 1) {
    RuleStack next = std::move(const_cast<Frame&>(*up).parent);
    up = std::move(next);
  }
}

bool same_state(const RuleStack& a, const RuleStack& b) {
  const Frame* x = a.get();
  const Frame* y = b.get();
  while (x != y) {
    if (x == nullptr || y == nullptr) return false;
    if (x->rule != y->rule || x->depth != y->depth || x->name_scopes != y->name_scopes ||
        x->content_scopes != y->content_scopes || x->begin_captured_eol != y->begin_captured_eol) {
      return false;
    }
    if (x->end_source != y->end_source &&
        (x->end_source == nullptr || y->end_source == nullptr || *x->end_source != *y->end_source)) {
      return false;
    }
    x = x->parent.get();
    y = y->parent.get();
  }
  return true;
}

// The patterns a frame searches for, each with the last result it found on
// the current line: a match found from an earlier position still is the
// first one from any position up to its start, so most patterns are searched
// once or twice per line instead of once per token.
struct Tokenizer::Scanner {
  struct Entry {
    const Regex* regex = nullptr;
    RuleId rule = kNoRule;
    bool at_anchor_only = false;  // \G is live: the result holds only for the same start
    Region region;
    std::uint64_t generation = 0;
    std::size_t text_end = 0;
    std::size_t from = 0;
    std::size_t match = npos;
  };
  std::vector<std::unique_ptr<Entry>> entries;
};

struct Tokenizer::Match {
  RuleId rule = kNoRule;
  Captures caps;
};

void Tokenizer::LineTokens::produce(PathId scopes, std::size_t up_to) {
  if (up_to <= end) return;
  if (tokens.empty() || tokens.back().scopes != scopes) tokens.push_back(Token{end, scopes});
  end = up_to;
}

Tokenizer::Tokenizer(const Grammar& grammar, LineLimits limits) : grammar_(grammar), limits_(std::move(limits)) {
  name_ids_.resize(grammar.rule_count());
  content_ids_.resize(grammar.rule_count());
  for (RuleId id = 0; id < grammar.rule_count(); ++id) {
    const Rule& rule = grammar.rule(id);
    if (!rule.name.uses_captures) name_ids_[id] = scopes_.intern_all(rule.name.text);
    if (!rule.content_name.uses_captures) content_ids_[id] = scopes_.intern_all(rule.content_name.text);
  }
  scanners_.resize(grammar.rule_count() * 4);
  auto root = std::make_shared<Frame>();
  root->rule = grammar.root();
  root->depth = 1;
  root->name_scopes = scopes_.push_names(kEmptyPath, grammar.scope_name());
  root->content_scopes = root->name_scopes;
  initial_ = std::move(root);
}

Tokenizer::~Tokenizer() = default;

Tokenizer::LinePos& Tokenizer::line_pos(std::uint32_t depth) {
  if (line_pos_.size() <= depth) line_pos_.resize(std::max<std::size_t>(depth + 16, line_pos_.size() * 2));
  return line_pos_[depth];
}

Tokenizer::LinePos Tokenizer::pos_of(const Run& r, const Frame& f) {
  if (f.depth <= r.base_depth) return {};
  return line_pos(f.depth);
}

PathId Tokenizer::push_name(PathId parent, RuleId rule, bool content, std::string_view line,
                            const Captures& caps) {
  const Rule& r = grammar_.rule(rule);
  const ScopeName& name = content ? r.content_name : r.name;
  if (name.empty()) return parent;
  if (name.uses_captures) return scopes_.push_names(parent, expand_scope_name(name.text, line, caps));
  return scopes_.push_all(parent, content ? content_ids_[rule] : name_ids_[rule]);
}

Tokenizer::Scanner& Tokenizer::scanner_for(RuleId rule_id, bool allow_a, bool allow_g) {
  auto& slot = scanners_[rule_id * 4 + variant_index(allow_a, allow_g)];
  if (slot) return *slot;
  const Rule& rule = grammar_.rule(rule_id);
  auto scanner = std::make_unique<Scanner>();
  auto add = [&](const CompiledPattern& p, RuleId id) {
    auto e = std::make_unique<Scanner::Entry>();
    e->regex = &p.variant(allow_a, allow_g);
    e->rule = id;
    e->at_anchor_only = allow_g && p.anchors().g;
    scanner->entries.push_back(std::move(e));
  };
  bool static_end = rule.kind == RuleKind::kBeginEnd && rule.end.has_value();
  if (static_end && !rule.apply_end_pattern_last) add(*rule.end, kEndRule);
  for (RuleId p : rule.flat_patterns) add(*grammar_.rule(p).match, p);
  if (static_end && rule.apply_end_pattern_last) add(*rule.end, kEndRule);
  slot = std::move(scanner);
  return *slot;
}

const CompiledPattern* Tokenizer::dynamic_pattern(const std::string& source) {
  if (auto it = dynamic_.find(source); it != dynamic_.end()) return it->second.get();
  auto compiled = CompiledPattern::compile(source);
  if (!compiled) return nullptr;
  if (dynamic_.size() >= kMaxDynamicPatterns) dynamic_.clear();
  auto [it, fresh] = dynamic_.emplace(source, std::make_unique<CompiledPattern>(std::move(compiled.value())));
  return it->second.get();
}

Result<bool> Tokenizer::search_end(const Run& r, const Frame& frame, bool allow_g, Match& m) {
  const CompiledPattern* end = dynamic_pattern(*frame.end_source);
  if (end == nullptr) return Error{"end pattern does not compile: " + *frame.end_source};
  auto at = end->variant(r.first_line, allow_g).search(r.text, r.pos, scratch_region_);
  if (!at) return at.error();
  if (*at == npos) return false;
  m.rule = kEndRule;
  scratch_region_.copy_to(m.caps);
  return true;
}

Result<bool> Tokenizer::scan(const Run& r, Match& m) {
  const Frame& top = *r.stack;
  bool allow_g = static_cast<long>(r.pos) == r.anchor;
  Scanner& scanner = scanner_for(top.rule, r.first_line, allow_g);
  Scanner::Entry* best = nullptr;
  std::size_t best_at = npos;
  for (auto& e : scanner.entries) {
    bool cached = e->generation == generation_ && e->text_end == r.text.size() && e->from <= r.pos &&
                  (e->match == npos || e->match >= r.pos) && (!e->at_anchor_only || e->from == r.pos);
    if (!cached) {
      auto at = e->regex->search(r.text, r.pos, e->region);
      if (!at) return at.error();
      e->generation = generation_;
      e->text_end = r.text.size();
      e->from = r.pos;
      e->match = *at;
    }
    if (e->match < best_at) {
      best_at = e->match;
      best = e.get();
      if (best_at == r.pos) break;  // nothing later in the list can start earlier
    }
  }
  const Rule& rule = grammar_.rule(top.rule);
  if (rule.kind == RuleKind::kBeginEnd && top.end_source) {
    auto found = search_end(r, top, allow_g, m);
    if (!found) return found.error();
    if (*found) {
      std::size_t end_at = m.caps[0].begin;
      bool wins = rule.apply_end_pattern_last ? end_at < best_at : end_at <= best_at;
      if (wins) return true;
    }
  }
  if (best == nullptr) return false;
  m.rule = best->rule;
  best->region.copy_to(m.caps);
  return true;
}

Status Tokenizer::handle_captures(const Run& r, PathId base, const std::vector<RuleId>& rules,
                                  const Captures& caps, LineTokens& out) {
  if (rules.empty() || caps.empty()) return Ok{};
  // Captures nest: a group that starts inside an open one takes its scopes.
  const std::size_t floor = open_captures_.size();
  auto close_until = [&](std::size_t position) {
    while (open_captures_.size() > floor && open_captures_.back().end <= position) {
      out.produce(open_captures_.back().scopes, open_captures_.back().end);
      open_captures_.pop_back();
    }
  };
  std::size_t max_end = caps[0].end;
  std::size_t n = std::min(rules.size(), caps.size());
  for (std::size_t i = 0; i < n; ++i) {
    RuleId id = rules[i];
    const CaptureRange& c = caps[i];
    if (id == kNoRule || c.length() == 0) continue;
    if (c.begin > max_end) break;  // a group inside a lookahead
    close_until(c.begin);
    PathId outer = open_captures_.size() > floor ? open_captures_.back().scopes : base;
    out.produce(outer, c.begin);
    const Rule& capture = grammar_.rule(id);
    PathId name = push_name(outer, id, false, r.text, caps);
    if (!capture.flat_patterns.empty()) {
      // The captured text is tokenized again with the capture's own patterns.
      auto frame = std::make_shared<Frame>();
      frame->parent = r.stack;
      frame->rule = id;
      frame->depth = r.stack->depth + 1;
      frame->name_scopes = name;
      frame->content_scopes = push_name(name, id, true, r.text, caps);
      frame->while_below = r.stack->while_below;
      line_pos(frame->depth) = LinePos{static_cast<long>(c.begin), -1};
      Run sub{r.text.substr(0, c.end), r.first_line && c.begin == 0, c.begin, -1, r.stack->depth, frame};
      Status st = run(sub, out);
      if (!st || stopped_) {
        open_captures_.resize(floor);
        return st;
      }
      continue;
    }
    if (name != outer) open_captures_.push_back(OpenCapture{name, c.end});
  }
  close_until(static_cast<std::size_t>(-1));
  return Ok{};
}

Status Tokenizer::check_while(Run& r, LineTokens& out) {
  std::vector<const Frame*> whiles;
  for (const Frame* f = r.stack->while_below; f != nullptr; f = f->parent ? f->parent->while_below : nullptr) {
    whiles.push_back(f);
  }
  // Outermost first: an inner block continues only inside a continuing outer one.
  for (auto it = whiles.rbegin(); it != whiles.rend(); ++it) {
    const Frame& f = **it;
    const Rule& rule = grammar_.rule(f.rule);
    const CompiledPattern* pattern = f.end_source ? dynamic_pattern(*f.end_source)
                                     : rule.end     ? &*rule.end
                                                    : nullptr;
    std::size_t at = npos;
    if (pattern != nullptr) {
      bool allow_g = static_cast<long>(r.pos) == r.anchor;
      auto found = pattern->variant(r.first_line, allow_g).search(r.text, r.pos, scratch_region_);
      if (!found) return found.error();
      at = *found;
    }
    if (at == npos) {
      r.stack = f.parent;
      r.base_depth = std::min(r.base_depth, r.stack->depth);
      return Ok{};
    }
    Captures caps;
    scratch_region_.copy_to(caps);
    out.produce(f.content_scopes, caps[0].begin);
    if (Status st = handle_captures(r, f.content_scopes, rule.end_captures, caps, out); !st || stopped_) return st;
    out.produce(f.content_scopes, caps[0].end);
    r.anchor = static_cast<long>(caps[0].end);
    if (caps[0].end > r.pos) {
      r.pos = caps[0].end;
      r.first_line = false;
    }
  }
  return Ok{};
}

bool Tokenizer::out_of_time() {
  if (!stopped_ && ++steps_ % kStepsPerClockRead == 0 && limits_.clock() > deadline_) stopped_ = true;
  return stopped_;
}

Status Tokenizer::run(Run& r, LineTokens& out) {
  std::size_t stalls = 0;
  if (matches_.size() <= run_depth_) matches_.push_back(std::make_unique<Match>());
  Match& m = *matches_[run_depth_];
  struct Leave {
    std::size_t& depth;
    ~Leave() { --depth; }
  } leave{++run_depth_};
  while (true) {
    if (out_of_time()) return Ok{};
    auto found = scan(r, m);
    if (!found) return found.error();
    if (!*found) {
      out.produce(r.stack->content_scopes, r.text.size());
      return Ok{};
    }
    const CaptureRange whole = m.caps[0];
    bool advanced = whole.end > r.pos;
    if (m.rule == kEndRule) {
      RuleStack popped = r.stack;
      const Rule& rule = grammar_.rule(popped->rule);
      out.produce(popped->content_scopes, whole.begin);
      if (Status st = handle_captures(r, popped->name_scopes, rule.end_captures, m.caps, out); !st || stopped_) {
        return st;
      }
      out.produce(popped->name_scopes, whole.end);
      LinePos at = pos_of(r, *popped);
      if (!advanced && at.enter == static_cast<long>(r.pos)) {
        // Popped where it was pushed without consuming anything: it would be
        // pushed again at once. Stay inside and leave the line to it.
        out.produce(popped->content_scopes, r.text.size());
        return Ok{};
      }
      r.stack = popped->parent;
      r.anchor = at.anchor;
      r.base_depth = std::min(r.base_depth, r.stack->depth);
    } else {
      const Rule& rule = grammar_.rule(m.rule);
      RuleStack before = r.stack;
      out.produce(before->content_scopes, whole.begin);
      PathId name = push_name(before->content_scopes, m.rule, false, r.text, m.caps);
      if (Status st = handle_captures(r, name, rule.captures, m.caps, out); !st || stopped_) return st;
      out.produce(name, whole.end);
      if (rule.kind == RuleKind::kMatch) {
        if (!advanced) {
          // An empty match would be found here again and again.
          out.produce(before->content_scopes, r.text.size());
          return Ok{};
        }
      } else {
        if (!advanced) {
          // The same rule entered at this very position already: a loop.
          for (const Frame* f = before.get(); f != nullptr; f = f->parent.get()) {
            if (pos_of(r, *f).enter != static_cast<long>(r.pos)) break;
            if (f->rule == m.rule) {
              out.produce(before->content_scopes, r.text.size());
              return Ok{};
            }
          }
        }
        auto frame = std::make_shared<Frame>();
        frame->parent = before;
        frame->rule = m.rule;
        frame->depth = before->depth + 1;
        frame->name_scopes = name;
        frame->content_scopes = push_name(name, m.rule, true, r.text, m.caps);
        frame->begin_captured_eol = whole.end == r.text.size();
        frame->while_below = rule.kind == RuleKind::kBeginWhile ? frame.get() : before->while_below;
        if (rule.end_has_back_references) {
          frame->end_source =
              std::make_shared<const std::string>(resolve_back_references(rule.end_source, r.text, m.caps));
        }
        line_pos(frame->depth) = LinePos{static_cast<long>(r.pos), r.anchor};
        r.stack = std::move(frame);
        r.anchor = static_cast<long>(whole.end);
      }
    }
    if (advanced) {
      r.pos = whole.end;
      r.first_line = false;
      stalls = 0;
    } else if (++stalls > kMaxStalls) {
      return Error{"the grammar stops advancing on this line"};
    }
  }
}

Result<RuleStack> Tokenizer::tokenize_line(std::string_view line, const RuleStack& state, bool first_line,
                                           std::vector<Token>& tokens) {
  tokens.clear();
  if (!is_valid_utf8(line)) return Error{"the line is not valid UTF-8"};
  ++generation_;
  const RuleStack& start = state ? state : initial_;
  // Searches never look past the cut, so a huge line costs no more than its start.
  const std::size_t cut = cut_at(line, limits_.max_characters);
  Run r{line.substr(0, cut), first_line, 0, start->begin_captured_eol ? 0 : -1, start->depth, start};
  LineTokens out{tokens};
  stopped_ = false;
  steps_ = 0;
  deadline_ = limits_.clock() + limits_.time_budget;
  if (Status st = check_while(r, out); !st) return st.error();
  if (!stopped_) {
    if (Status st = run(r, out); !st) return st.error();
  }
  if (!stopped_ && cut == line.size()) return std::move(r.stack);
  // A cut line hands on the state it started with, not the one it got to: the
  // stack part way through a line is a guess (a string whose closing quote lies
  // past the cut would run on over every following line), the lines after a
  // huge generated one are usually ordinary code, and the next lines must not
  // depend on how fast this machine happened to be.
  open_captures_.clear();
  out.produce(kEmptyPath, line.size());
  return start;
}

Result<TokenizedLine> Tokenizer::tokenize_line(std::string_view line, const RuleStack& state, bool first_line) {
  TokenizedLine out;
  auto next = tokenize_line(line, state, first_line, out.tokens);
  if (!next) return next.error();
  out.state = std::move(next.value());
  return out;
}

}  // namespace oak::hl
