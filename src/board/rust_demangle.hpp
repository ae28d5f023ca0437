#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oak::board {

// A Rust symbol's path as people read it, in either of rustc's manglings:
// legacy ("_ZN4core3fmt5write17h1cfbff82635cf1daE" -> "core::fmt::write",
// hash left out) and v0 ("_RNvCshjZvbn4dUbs_5greet5start" -> "greet::start",
// crate disambiguators left out). A suffix after '.' (".llvm.1234") is
// dropped. None for a name that is neither.
std::optional<std::string> demangle_rust(std::string_view symbol);

// demangle_rust's answer, or the symbol as it is.
std::string readable_symbol(std::string_view symbol);

}  // namespace oak::board
