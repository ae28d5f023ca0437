#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace oak::hl {

class Grammar;

// The built-in grammars, looked up by file extension, plus plain text. The
// grammars expect each line to keep its line ending.
class SyntaxSet {
 public:
  // Loads the grammars compiled in from assets/grammars/; null if one of
  // them does not compile (a build fault).
  static std::shared_ptr<const SyntaxSet> load_builtin();
  // A set of the given JSON grammars; includes across them resolve by scope.
  static Result<std::shared_ptr<const SyntaxSet>> from_sources(const std::vector<std::string_view>& sources);

  // The grammar registered for `extension` ("rs", without the dot), if any.
  const Grammar* find_by_extension(std::string_view extension) const;
  // The grammar whose scope is `scope` ("source.rust"), if any.
  const Grammar* find_by_scope(std::string_view scope) const;
  // Every line of it is one token of "text.plain".
  const Grammar& plain_text() const;

  ~SyntaxSet();

 private:
  SyntaxSet();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace oak::hl
