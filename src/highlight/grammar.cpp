/*
 * Turns JSON grammar definitions into tables of rules that refer to each other by index, with
 * their regular expressions compiled. A compiler object walks one definition from its root,
 * follows includes through nested repositories and into the other definitions, and adds rules as
 * it meets new nodes; the nested pattern lists are flattened after that. An expression that fails
 * to compile makes the whole grammar fail. Capture references in scope names stay unexpanded until
 * expand_scope_name is given a line and its captures.
 */
#include "highlight/grammar.hpp"

#include <algorithm>
#include <cctype>
#include <deque>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

namespace oak::hl {

using nlohmann::json;

// Fills four slots, one for each combination of the two anchors being allowed; bit 0 of the index
// stands for allow_a, bit 1 for allow_g. The first expression that fails to compile ends the work.
Result<CompiledPattern> CompiledPattern::compile(std::string source) {
  CompiledPattern out;
  out.anchors_ = find_anchors(source);
  for (unsigned v = 0; v < 4; ++v) {
    bool allow_a = (v & 1U) != 0;
    bool allow_g = (v & 2U) != 0;
    // Variants that differ only in an anchor the pattern lacks share one program.
    unsigned canonical = (out.anchors_.a ? (v & 1U) : 0U) | (out.anchors_.g ? (v & 2U) : 0U);
    // For a pattern with just the g anchor, v = 1 maps to 0 and v = 3 to 2. The canonical index is
    // never above v, so the slot copied from is already filled.
    if (canonical != v) {
      out.variants_[v] = out.variants_[canonical];
      continue;
    }
    auto regex = Regex::compile(disable_anchors(source, !allow_a, !allow_g));
    if (!regex) return regex.error();
    out.variants_[v] = std::shared_ptr<const Regex>(std::move(regex.value()));
  }
  out.source_ = std::move(source);
  return out;
}

// Uses the same bit order as compile, and needs an object that compile returned, since the slot is
// dereferenced directly.
const Regex& CompiledPattern::variant(bool allow_a, bool allow_g) const {
  return *variants_[(allow_a ? 1U : 0U) | (allow_g ? 2U : 0U)];
}

namespace {

// Null stands for both an absent key and a node that is no object. The result points into the
// JSON, so it lasts no longer than the parsed value.
const json* member(const json& node, const char* key) {
  if (!node.is_object()) return nullptr;
  auto it = node.find(key);
  return it == node.end() ? nullptr : &*it;
}

std::string string_member(const json& node, const char* key) {
  const json* v = member(node, key);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}

ScopeName scope_name_member(const json& node, const char* key) {
  ScopeName name{string_member(node, key), false};
  name.uses_captures = name.text.find('$') != std::string::npos;
  return name;
}

// A lexical chain of `repository` objects, innermost first.
struct Chain {
  // Both pointers are borrowed: the repository from the parsed JSON, the parent from the
  // compiler's chains_.
  const json* repository;
  const Chain* parent;
};

}  // namespace

// Compiles one definition into one Grammar, with all_ at hand for includes by scope name. Nodes
// are known by their address in the JSON, so the parsed values must not move meanwhile. Rule ids
// index a single Grammar's table, so a grammar that others include is compiled again into each of
// them.
class GrammarCompiler {
 public:
  GrammarCompiler(Grammar& grammar, const std::vector<json>& all) : g_(grammar), all_(all) {}

  Status compile(const json& definition) {
    g_.scope_name_ = string_member(definition, "scopeName");
    g_.name_ = string_member(definition, "name");
    if (const json* types = member(definition, "fileTypes"); types != nullptr && types->is_array()) {
      for (const json& t : *types) {
        if (t.is_string()) g_.file_types_.push_back(t.get<std::string>());
      }
    }
    g_.root_ = grammar_root(definition, kNoRule);
    // Flattening waits until all rules are stored, because a recursive include can hand out the id
    // of a rule that is still being built.
    for (RuleId id = 0; id < g_.rules_.size(); ++id) flatten(id);
    if (!errors_.empty()) {
      std::string message = "grammar " + g_.scope_name_ + ":";
      for (const auto& e : errors_) message += "\n  " + e;
      return Error{message};
    }
    return Ok{};
  }

 private:
  // What includes are resolved against: chain serves names with #, self is the root of the grammar
  // the node belongs to, and base stays the root of the definition that compile was given, even
  // inside an included grammar.
  struct Ctx {
    const Chain* chain;
    RuleId self;
    RuleId base;
    const json* grammar;
  };

  // Marks an include in done_ while it is being followed; no real rule may have this id.
  static constexpr RuleId kResolving = kNoRule - 1;

  // The table grows during nested calls, so callers build their Rule locally and store it by id at
  // the end, without keeping a reference into the table.
  RuleId new_rule() {
    g_.rules_.emplace_back();
    return static_cast<RuleId>(g_.rules_.size() - 1);
  }

  const Chain* push_chain(const json& node, const Chain* parent) {
    const json* repo = member(node, "repository");
    if (repo == nullptr || !repo->is_object()) return parent;
    chains_.push_back(Chain{repo, parent});
    return &chains_.back();
  }

  // The include-only rule holding a grammar's top-level patterns.
  RuleId grammar_root(const json& definition, RuleId base) {
    if (auto it = done_.find(&definition); it != done_.end()) return it->second;
    RuleId id = new_rule();
    // Entered before the patterns are compiled: when two grammars include each other, the second
    // visit finds this id and the recursion ends.
    done_[&definition] = id;
    Ctx ctx{push_chain(definition, nullptr), id, base == kNoRule ? id : base, &definition};
    Rule rule;
    rule.kind = RuleKind::kIncludeOnly;
    rule.patterns = compile_patterns(definition, ctx);
    g_.rules_[id] = std::move(rule);
    return id;
  }

  std::vector<RuleId> compile_patterns(const json& node, const Ctx& ctx) {
    std::vector<RuleId> out;
    const json* patterns = member(node, "patterns");
    if (patterns == nullptr || !patterns->is_array()) return out;
    for (const json& p : *patterns) {
      // An entry that gives no rule, such as an include of an unknown name, is dropped without an
      // error; the others keep their order.
      if (auto id = compile_rule(p, ctx)) out.push_back(*id);
    }
    return out;
  }

  // An absent key gives no pattern and no error; a bad expression gives no pattern and is noted in
  // errors_, so compiling goes on and one message can list several.
  std::optional<CompiledPattern> pattern(const json& node, const char* key) {
    const json* v = member(node, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    auto compiled = CompiledPattern::compile(v->get<std::string>());
    if (!compiled) {
      errors_.push_back(std::string(key) + ": " + compiled.error().message);
      return std::nullopt;
    }
    return std::move(compiled.value());
  }

  // The result is indexed by group number, with kNoRule in the gaps: a table with the keys "0" and
  // "2" gives three entries, the middle one kNoRule. The fallback counts only when the first key
  // is absent.
  std::vector<RuleId> compile_captures(const json& node, const char* key, const char* fallback,
                                       const Ctx& ctx) {
    const json* table = member(node, key);
    if (table == nullptr && fallback != nullptr) table = member(node, fallback);
    std::vector<RuleId> out;
    if (table == nullptr || !table->is_object()) return out;
    for (const auto& [k, v] : table->items()) {
      // Two digits at most keep the list within 100 entries and the number within what stoul can
      // read.
      if (k.empty() || k.size() > 2 || !std::all_of(k.begin(), k.end(), ::isdigit)) continue;
      if (!v.is_object()) continue;
      std::size_t group = std::stoul(k);
      Rule capture;
      capture.kind = RuleKind::kCapture;
      capture.name = scope_name_member(v, "name");
      capture.content_name = scope_name_member(v, "contentName");
      Ctx inner = ctx;
      inner.chain = push_chain(v, ctx.chain);
      capture.patterns = compile_patterns(v, inner);
      RuleId id = new_rule();
      g_.rules_[id] = std::move(capture);
      if (out.size() <= group) out.resize(group + 1, kNoRule);
      out[group] = id;
    }
    return out;
  }

  // An include yields the id of its target without a rule of its own; other nodes become a match,
  // a begin or a plain group rule, and match wins over begin if both are there. A node reached by
  // several routes is compiled once, in the context of the first visit.
  std::optional<RuleId> compile_rule(const json& node, const Ctx& ctx) {
    if (!node.is_object()) return std::nullopt;
    bool has_match = member(node, "match") != nullptr;
    bool has_begin = member(node, "begin") != nullptr;
    if (!has_match && !has_begin) {
      if (const json* inc = member(node, "include"); inc != nullptr && inc->is_string()) {
        // A chain of includes that leads back to itself resolves to nothing.
        auto [it, fresh] = done_.try_emplace(&node, kResolving);
        if (!fresh) return it->second == kResolving ? std::nullopt : std::optional<RuleId>(it->second);
        auto target = resolve_include(inc->get<std::string>(), ctx);
        if (target) {
          // Looked up again because the nested calls may have added to done_, and a rehash
          // invalidates the iterator.
          done_[&node] = *target;
        } else {
          // The mark has to go, or a later visit from outside the loop would take this include as
          // still being followed.
          done_.erase(&node);
        }
        return target;
      }
    }
    if (auto it = done_.find(&node); it != done_.end()) {
      if (it->second == kResolving) return std::nullopt;
      return it->second;
    }
    RuleId id = new_rule();
    // Recorded before the children are compiled, so a rule that contains itself, such as nested
    // brackets, gets this id back.
    done_[&node] = id;
    Ctx inner = ctx;
    inner.chain = push_chain(node, ctx.chain);

    Rule rule;
    rule.name = scope_name_member(node, "name");
    rule.content_name = scope_name_member(node, "contentName");
    if (has_match) {
      rule.kind = RuleKind::kMatch;
      rule.match = pattern(node, "match");
      rule.captures = compile_captures(node, "captures", nullptr, inner);
    } else if (has_begin) {
      bool is_while = member(node, "while") != nullptr;
      rule.kind = is_while ? RuleKind::kBeginWhile : RuleKind::kBeginEnd;
      rule.match = pattern(node, "begin");
      const char* end_key = is_while ? "while" : "end";
      if (const json* end = member(node, end_key); end != nullptr && end->is_string()) {
        rule.end_source = end->get<std::string>();
      } else {
        rule.end_source = "(?!)";  // a begin without an end runs to the end of the text
      }
      rule.end_has_back_references = has_back_references(rule.end_source);
      // An end with back references depends on the text its begin captured, so just its source is
      // kept here.
      if (!rule.end_has_back_references) {
        auto end = CompiledPattern::compile(rule.end_source);
        if (end) {
          rule.end = std::move(end.value());
        } else {
          errors_.push_back(std::string(end_key) + ": " + end.error().message);
        }
      }
      // true and 1 set the flag; false, 0 and the string "1" do not.
      const json* last = member(node, "applyEndPatternLast");
      rule.apply_end_pattern_last =
          last != nullptr && ((last->is_boolean() && last->get<bool>()) ||
                              (last->is_number_integer() && last->get<int>() != 0));
      // With neither specific table present, one captures table serves both the begin and the end.
      rule.captures = compile_captures(node, "beginCaptures", "captures", inner);
      rule.end_captures =
          compile_captures(node, is_while ? "whileCaptures" : "endCaptures", "captures", inner);
      rule.patterns = compile_patterns(node, inner);
    } else {
      rule.kind = RuleKind::kIncludeOnly;
      rule.patterns = compile_patterns(node, inner);
    }
    g_.rules_[id] = std::move(rule);
    return id;
  }

  std::optional<RuleId> from_repository(const std::string& key, const Chain* chain, const Ctx& ctx) {
    for (const Chain* c = chain; c != nullptr; c = c->parent) {
      auto it = c->repository->find(key);
      if (it == c->repository->end()) continue;
      // The entry is compiled with the chain from the repository that holds it, so its own # names
      // can't reach repositories nested deeper at the place of the include. The innermost match is
      // final: if it gives no rule, outer ones are not tried.
      Ctx at = ctx;
      at.chain = c;
      return compile_rule(*it, at);
    }
    return std::nullopt;
  }

  std::optional<RuleId> resolve_include(const std::string& ref, const Ctx& ctx) {
    if (ref == "$self") return ctx.self;
    if (ref == "$base") return ctx.base;
    if (!ref.empty() && ref[0] == '#') return from_repository(ref.substr(1), ctx.chain, ctx);
    // Another grammar, whole or one of its top-level repository entries.
    auto hash = ref.find('#');
    // "a.b#c" splits into scope "a.b" and key "c"; without a #, npos makes substr take the whole
    // reference.
    std::string scope = ref.substr(0, hash);
    const json* other = nullptr;
    if (scope == string_member(*ctx.grammar, "scopeName")) {
      other = ctx.grammar;
    } else {
      // The loop has no early exit, so of several definitions with the same scopeName the last is
      // used.
      for (const json& candidate : all_) {
        if (string_member(candidate, "scopeName") == scope) other = &candidate;
      }
    }
    if (other == nullptr) return std::nullopt;
    // The root is compiled even when one entry is wanted, because $self inside that entry has to
    // name it.
    RuleId other_root = other == ctx.grammar ? ctx.self : grammar_root(*other, ctx.base);
    if (hash == std::string::npos) return other_root;
    Chain top{member(*other, "repository"), nullptr};
    if (top.repository == nullptr || !top.repository->is_object()) return std::nullopt;
    chains_.push_back(top);
    Ctx there{&chains_.back(), other_root, ctx.base, other};
    return from_repository(ref.substr(hash + 1), there.chain, there);
  }

  void flatten(RuleId id) {
    if (g_.rules_[id].patterns.empty()) return;
    std::vector<RuleId> out;
    std::unordered_set<RuleId> seen;
    flatten_into(id, out, seen);
    g_.rules_[id].flat_patterns = std::move(out);
  }

  // Puts the members of include-only groups in place of the groups, depth first, and skips rules
  // without a compiled match. seen removes repeats and also ends loops: with A = [m1, G] and G =
  // [m1, m2, A], flattening A gives m1, m2.
  void flatten_into(RuleId id, std::vector<RuleId>& out, std::unordered_set<RuleId>& seen) {
    for (RuleId p : g_.rules_[id].patterns) {
      if (!seen.insert(p).second) continue;
      const Rule& r = g_.rules_[p];
      if (r.kind == RuleKind::kIncludeOnly) {
        flatten_into(p, out, seen);
      } else if (r.match) {
        out.push_back(p);
      }
    }
  }

  Grammar& g_;
  const std::vector<json>& all_;
  std::unordered_map<const json*, RuleId> done_;
  // A deque, because push_back leaves its elements where they are and both Chain and Ctx hold
  // pointers to them.
  std::deque<Chain> chains_;
  std::vector<std::string> errors_;
};

Result<std::vector<std::shared_ptr<const Grammar>>> Grammar::compile_all(
    const std::vector<std::string_view>& sources) {
  std::vector<json> parsed;
  parsed.reserve(sources.size());
  for (std::string_view text : sources) {
    json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return Error{"grammar is not a JSON object"};
    parsed.push_back(std::move(j));
  }
  std::vector<std::shared_ptr<const Grammar>> out;
  // Starts after all sources are parsed, since a definition may include one that comes later in
  // the list. Results keep the order of the sources, and the first failure discards the lot.
  for (const json& definition : parsed) {
    auto grammar = std::make_shared<Grammar>();
    GrammarCompiler compiler(*grammar, parsed);
    if (Status st = compiler.compile(definition); !st) return st.error();
    out.push_back(std::move(grammar));
  }
  return out;
}

Result<std::shared_ptr<const Grammar>> Grammar::parse(std::string_view json_text) {
  // With a single source, includes of other grammars resolve to nothing, and success means exactly
  // one result, so front() is valid.
  auto all = compile_all({json_text});
  if (!all) return all.error();
  return all.value().front();
}

std::shared_ptr<const Grammar> Grammar::empty(std::string scope_name, std::string name) {
  auto g = std::make_shared<Grammar>();
  g->scope_name_ = std::move(scope_name);
  g->name_ = std::move(name);
  // One default rule without patterns, so that root_ is a valid index.
  g->rules_.emplace_back();
  g->root_ = 0;
  return g;
}

// Copies the name and fills in $1 or ${1:/upcase} forms. With "foo bar" as group 1, "meta.$1.x"
// becomes "meta.foo_bar.x"; a group that is out of range or did not match gives empty text.
std::string expand_scope_name(std::string_view name, std::string_view line, const Captures& captures) {
  std::string out;
  out.reserve(name.size());
  auto capture_text = [&](std::size_t group) -> std::string {
    if (group >= captures.size() || !captures[group].matched()) return {};
    std::string text(line.substr(captures[group].begin, captures[group].length()));
    // A captured text must not break the scope list apart.
    std::replace(text.begin(), text.end(), ' ', '_');
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }),
               text.end());
    return text;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '$' || i + 1 >= name.size()) {
      out += name[i];
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(name[i + 1])) != 0) {
      std::size_t j = i + 1;
      std::size_t group = 0;
      // The bound keeps the number from overflowing: $1234 is read as group 123 and the 4 is
      // copied as text.
      while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j])) != 0 && group < 100) {
        group = group * 10 + static_cast<std::size_t>(name[j] - '0');
        ++j;
      }
      out += capture_text(group);
      i = j - 1;
      continue;
    }
    if (name[i + 1] == '{') {
      auto close = name.find('}', i);
      auto colon = name.find(':', i);
      // Without a closing brace inner is empty, so the form is not recognised and the $ is copied
      // as it stands.
      std::string_view inner = name.substr(i + 2, close == std::string_view::npos ? 0 : close - i - 2);
      std::size_t digits = 0;
      while (digits < inner.size() && std::isdigit(static_cast<unsigned char>(inner[digits])) != 0) ++digits;
      if (close != std::string_view::npos && digits > 0 && digits <= 2) {
        std::string text = capture_text(std::stoul(std::string(inner.substr(0, digits))));
        // A colon behind the brace belongs to later text and is ignored. ${2:/downcase} with
        // "Main" gives "main"; an unknown operation leaves the captured text alone.
        std::string_view op = colon != std::string_view::npos && colon < close ? name.substr(colon + 1, close - colon - 1)
                                                                              : std::string_view();
        for (char& c : text) {
          if (op == "/downcase") c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          if (op == "/upcase") c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        out += text;
        i = close;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

}  // namespace oak::hl
