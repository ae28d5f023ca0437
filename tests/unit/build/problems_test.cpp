/*
 * Takes one sample compiler log along two paths and checks what comes out. In one,
 * read_build_result turns the log into a BuildResult, which Problems holds and answers for file by
 * file. In the other, parse_diagnostics yields a report from which fix_prompt writes its text. The
 * note and verdict checks need no log and set the counts of a report by hand.
 */
#include "build/problems.hpp"

#include <gtest/gtest.h>

#include "build/fix_prompt.hpp"
#include "support/temp_dir.hpp"

namespace oak::build {
namespace {

// Holds one warning and one error in the same file, so a lookup by file gives 2 diagnostics while
// the prompt has a warning to leave out.
const char kLog[] = R"(warning: unused variable: `s`
 --> src/main.rs:2:9
  |
2 |     let s = 1;
  |         ^
  = note: `#[warn(unused_variables)]` on by default

error[E0425]: cannot find value `x` in this scope
 --> src/main.rs:3:20
  |
3 |     println!("{}", x);
  |                    ^ not found in this scope
)";

TEST(Problems, TakesAFinishedBuildAndFindsItsFilesTextAsBuilt) {
  testing::TempDir dir;
  testing::write_file(dir / "src" / "main.rs", "fn main() {}\n");
  Problems problems;
  const auto before = problems.generation();
  problems.take(std::make_shared<const BuildResult>(read_build_result(kLog, dir.path(), 1 << 20)));
  ASSERT_NE(problems.result(), nullptr);
  const auto generation = problems.generation();
  EXPECT_GT(generation, before) << "editors take the marks up again";

  // The detour through src/.. checks that comparable_path brings this spelling to the same form as
  // the log's src/main.rs; otherwise the lookup would find no text.
  const auto found = problems.for_file(comparable_path(dir / "src" / ".." / "src" / "main.rs"));
  ASSERT_NE(found.built_text, nullptr);
  EXPECT_EQ(*found.built_text, "fn main() {}\n");
  EXPECT_EQ(found.diagnostics.size(), 2u);
  EXPECT_EQ(problems.for_file(comparable_path(dir / "other.rs")).built_text, nullptr);

  problems.clear();
  EXPECT_EQ(problems.result(), nullptr);
  EXPECT_GT(problems.generation(), generation);
}

TEST(FixPrompt, LeavesWarningsOutWhileThereAreErrorsAndCarriesTheProgramOnlyWhenAsked) {
  const DiagnosticReport report = parse_diagnostics(kLog);
  const std::string with_program = fix_prompt(report, std::string("fn main() {}"));
  EXPECT_NE(with_program.find("error[E0425]: cannot find value `x` in this scope\n --> src/main.rs:3:20\n"),
            std::string::npos)
      << with_program;
  EXPECT_EQ(with_program.find("unused variable"), std::string::npos);
  EXPECT_NE(with_program.find("```rust\nfn main() {}\n```"), std::string::npos);
  EXPECT_EQ(fix_prompt(report, std::nullopt).find("```rust"), std::string::npos);

  // The error count is a field apart from the list, so both must change to make a consistent
  // report of warnings alone.
  DiagnosticReport warnings_only = report;
  std::erase_if(warnings_only.diagnostics, [](const Diagnostic& d) { return d.severity == Severity::error; });
  warnings_only.errors = 0;
  const std::string fix_warnings = fix_prompt(warnings_only, std::nullopt);
  // The note comes straight after the location here, so the source excerpt between them in the log
  // must be gone.
  EXPECT_NE(fix_warnings.find("warning: unused variable: `s`\n --> src/main.rs:2:9\n  = note: "), std::string::npos)
      << fix_warnings;
}

// The history names fixes and builds by their counts, one or many.
TEST(FixNotes, CountErrorsAndElseWarnings) {
  struct Case {
    int errors, warnings;
    const char* note;
    const char* verdict;
  };
  // Errors win: counts of 3 and 1 give "Fix: 3 errors" without a word on the warning, and warnings
  // alone still get the ✅ verdict.
  for (const Case& c : {Case{3, 1, "Fix: 3 errors", "❌ 3 errors"}, Case{1, 0, "Fix: 1 error", "❌ 1 error"},
                        Case{0, 2, "Fix: 2 warnings", "✅"}, Case{0, 1, "Fix: 1 warning", "✅"}}) {
    DiagnosticReport report;
    report.errors = c.errors;
    report.warnings = c.warnings;
    EXPECT_EQ(fix_note(report), c.note);
    EXPECT_EQ(build_verdict(report), c.verdict);
  }
}

}  // namespace
}  // namespace oak::build
