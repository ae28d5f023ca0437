/*
 * Decides after each build whether the fix loop goes on. A report is reduced to sorted error keys,
 * which are compared with those of the round before. When no verdict ends the loop, the heading
 * for the next round is worded here too.
 */
#include "runfix/rounds.hpp"

#include <algorithm>

namespace oak::runfix {
namespace {

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

ErrorSet error_set(const build::DiagnosticReport& report) {
  ErrorSet set;
  for (const build::Diagnostic& d : report.diagnostics)
    if (d.severity == build::Severity::error) set.push_back({d.code, d.message, d.file, d.line, d.column});
  std::sort(set.begin(), set.end());
  return set;
}

RoundVerdict judge_round(int round, int max_fix_rounds, const ErrorSet& errors, const std::optional<ErrorSet>& previous) {
  if (errors.empty()) return {"✅ Builds after " + counted(static_cast<std::size_t>(round), "round", "rounds"), true};
  // Checked before the limit, so a repeat ends the loop early. Line and column are compared too,
  // so an error that only moved counts as a change.
  if (previous && *previous == errors)
    return {"❌ The same errors came back; stopped after round " + std::to_string(round), false};
  // With 3 fix rounds the last build is round 1 + 3 = 4.
  if (round >= 1 + max_fix_rounds)
    return {"❌ Still " + counted(errors.size(), "error", "errors") + " after " +
                counted(static_cast<std::size_t>(round), "round", "rounds") + "; src/main.rs holds the last attempt",
            false};
  return {};
}

std::string round_heading(int round, int max_fix_rounds, std::size_t errors) {
  return "🔁 Round " + std::to_string(round) + " of " + std::to_string(1 + max_fix_rounds) + ": sending " +
         counted(errors, "error", "errors") + " to the model";
}

}  // namespace oak::runfix
