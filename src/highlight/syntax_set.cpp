/*
 * Compiles a batch of grammar texts into one set and answers lookups by scanning it in source
 * order, so the first match wins. from_sources is where a set gets filled, and load_builtin feeds
 * it the embedded texts. Lookups return raw pointers owned by the set, so a caller must keep the
 * set alive while using them.
 */
#include "highlight/syntax_set.hpp"

#include <string>

#include "highlight/grammar.hpp"
#include "util/assets.hpp"

namespace oak::hl {
namespace {

constexpr std::string_view kBuiltinGrammars[] = {"grammars/rust.tmLanguage.json"};

}  // namespace

struct SyntaxSet::Impl {
  std::vector<std::shared_ptr<const Grammar>> grammars;
  // Kept apart from `grammars`, so find_by_extension never returns it and find_by_scope tries it
  // last.
  std::shared_ptr<const Grammar> plain = Grammar::empty("text.plain", "Plain Text");
};

SyntaxSet::SyntaxSet() : impl_(std::make_unique<Impl>()) {}
SyntaxSet::~SyntaxSet() = default;

Result<std::shared_ptr<const SyntaxSet>> SyntaxSet::from_sources(const std::vector<std::string_view>& sources) {
  auto grammars = Grammar::compile_all(sources);
  if (!grammars) return grammars.error();
  std::shared_ptr<SyntaxSet> set(new SyntaxSet());
  set->impl_->grammars = std::move(grammars.value());
  return std::shared_ptr<const SyntaxSet>(std::move(set));
}

std::shared_ptr<const SyntaxSet> SyntaxSet::load_builtin() {
  std::vector<std::string_view> sources;
  for (auto path : kBuiltinGrammars) {
    auto text = assets::find(path);
    // One missing asset fails the whole load, just as a compile error does.
    if (!text) return nullptr;
    sources.push_back(*text);
  }
  auto set = from_sources(sources);
  return set ? set.value() : nullptr;
}

const Grammar* SyntaxSet::find_by_extension(std::string_view extension) const {
  for (const auto& g : impl_->grammars) {
    for (const auto& type : g->file_types()) {
      if (type == extension) return g.get();
    }
  }
  return nullptr;
}

const Grammar* SyntaxSet::find_by_scope(std::string_view scope) const {
  for (const auto& g : impl_->grammars) {
    if (g->scope_name() == scope) return g.get();
  }
  if (impl_->plain->scope_name() == scope) return impl_->plain.get();
  return nullptr;
}

const Grammar& SyntaxSet::plain_text() const { return *impl_->plain; }

}  // namespace oak::hl
