/*
 * Checks the decisions of a fix loop: which errors two rounds have in common, whether the loop
 * ends, and what it tells the user. Diagnostics are made in memory and turned into ErrorSets by
 * errors_of, so nothing is compiled or sent.
 */
#include "runfix/rounds.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace oak::runfix {
namespace {

// File and column are fixed, so two errors differ only in the code, message or line a test passes.
// The severity keeps its default, which must count as an error.
build::Diagnostic error(const char* code, const char* message, int line) {
  build::Diagnostic d;
  d.code = code;
  d.message = message;
  d.file = "src/main.rs";
  d.line = line;
  d.column = 5;
  return d;
}

build::Diagnostic warning(const char* message) {
  build::Diagnostic d = error("", message, 1);
  d.severity = build::Severity::warning;
  return d;
}

ErrorSet errors_of(std::vector<build::Diagnostic> diagnostics) { return error_set({std::move(diagnostics), 0, 0}); }

TEST(ErrorSet, HoldsTheErrorsByCodeMessageAndPlaceWhateverTheirOrder) {
  const auto a = error("E0425", "cannot find value `x` in this scope", 3);
  const auto b = error("E0308", "mismatched types", 9);
  EXPECT_EQ(errors_of({a, b}), errors_of({b, a}));
  EXPECT_EQ(errors_of({a, warning("unused variable")}), errors_of({a})) << "warnings never count";
  EXPECT_NE(errors_of({a}), errors_of({error("E0425", "cannot find value `x` in this scope", 4)}))
      << "the same error at another line is another error";
  EXPECT_TRUE(errors_of({warning("unused import")}).empty());
}

TEST(JudgeRound, EndsWhereTheLoopMustAndGoesOnOtherwise) {
  const ErrorSet none;
  const ErrorSet one = errors_of({error("E0425", "cannot find value `x`", 3)});
  // Two share a code but differ in message and line, so all three must be counted.
  const ErrorSet three = errors_of({error("E0425", "a", 1), error("E0425", "b", 2), error("E0308", "c", 3)});
  struct Case {
    const char* what;
    int round;
    int max_fix_rounds;
    ErrorSet errors;
    // Empty in the first round, which is not the same as a previous round without errors.
    std::optional<ErrorSet> previous;
    std::optional<std::string> end;
    bool builds;
  };
  // Three fix rounds allow four rounds in all, the first being no fix. Round 3 with unchanged
  // errors therefore stops one early, round 4 is the last whatever its errors, and with 0 fix
  // rounds round 1 already is.
  const Case cases[] = {
      {"builds at once", 1, 3, none, std::nullopt, "✅ Builds after 1 round", true},
      {"builds after a fix", 2, 3, none, one, "✅ Builds after 2 rounds", true},
      {"errors, rounds left", 1, 3, one, std::nullopt, std::nullopt, false},
      {"other errors than before", 2, 3, three, one, std::nullopt, false},
      {"the same errors again", 3, 3, one, one, "❌ The same errors came back; stopped after round 3", false},
      {"the last round", 4, 3, three, one, "❌ Still 3 errors after 4 rounds; src/main.rs holds the last attempt", false},
      {"no fix rounds at all", 1, 0, one, std::nullopt,
       "❌ Still 1 error after 1 round; src/main.rs holds the last attempt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RoundVerdict verdict = judge_round(c.round, c.max_fix_rounds, c.errors, c.previous);
    EXPECT_EQ(verdict.end, c.end);
    EXPECT_EQ(verdict.builds, c.builds);
  }
}

TEST(RoundHeading, CountsRoundsWithTheFirstAndNamesTheErrors) {
  // The total adds the first round to the fix rounds: 3 + 1 = 4 here, 5 + 1 = 6 below.
  EXPECT_EQ(round_heading(2, 3, 3), "🔁 Round 2 of 4: sending 3 errors to the model");
  EXPECT_EQ(round_heading(3, 5, 1), "🔁 Round 3 of 6: sending 1 error to the model");
}

}  // namespace
}  // namespace oak::runfix
