#pragma once

#include <optional>
#include <string>
#include <vector>

#include "build/diagnostics.hpp"

namespace oak::runfix {

// The errors of one build as the loop compares them: code, message and place.
struct ErrorKey {
  std::string code;
  std::string message;
  std::string file;
  int line = 0;
  int column = 0;
  friend bool operator==(const ErrorKey&, const ErrorKey&) = default;
  friend auto operator<=>(const ErrorKey&, const ErrorKey&) = default;
};
// Sorted, so that the same errors in another order are the same set.
using ErrorSet = std::vector<ErrorKey>;

ErrorSet error_set(const build::DiagnosticReport& report);

// Where a round leaves the loop: the text for the status, or none to go on
// with another round.
struct RoundVerdict {
  std::optional<std::string> end;
  bool builds = false;
};

// After round `round` (1-based) of at most `1 + max_fix_rounds` built with
// `errors`; `previous` are the errors of the round before, if it built.
RoundVerdict judge_round(int round, int max_fix_rounds, const ErrorSet& errors, const std::optional<ErrorSet>& previous);

// "🔁 Round 2 of 4: sending 3 errors to the model".
std::string round_heading(int round, int max_fix_rounds, std::size_t errors);

}  // namespace oak::runfix
