#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "highlight/grammar.hpp"

namespace oak::testing {

// Scope names (outermost first) of every byte of `text`, tokenized line by
// line from the start with a fresh tokenizer. A line that fails to tokenize
// gives its bytes the single scope "<error>".
std::vector<std::vector<std::string>> scopes_per_byte(const hl::Grammar& grammar, std::string_view text);

// The scopes that every byte of the `occurrence`-th `needle` in `text` has in
// common, space-separated; "<not found>" when the needle is absent.
std::string common_scopes(const hl::Grammar& grammar, std::string_view text, std::string_view needle,
                          int occurrence = 0);

// True when every byte of the needle carries `scope` (or a scope that starts
// with `scope` followed by a dot).
bool has_scope(const hl::Grammar& grammar, std::string_view text, std::string_view needle, std::string_view scope,
               int occurrence = 0);

// A file of tests/unit/highlight/fixtures/, whole; empty if it cannot be read.
std::string read_fixture(std::string_view name);

}  // namespace oak::testing
