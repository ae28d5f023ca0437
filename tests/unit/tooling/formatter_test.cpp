/*
 * Checks that format_rust_code feeds source to rustfmt and returns its output, or no value when
 * the tool is missing, fails or prints unusable text. One test uses the real tool; the others
 * control what PATH offers.
 */
#include "tooling/formatter.hpp"

#include <gtest/gtest.h>

#include "support/fake_program.hpp"
#include "support/temp_dir.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::FakeProgram;
using testing::TempDir;

TEST(FormatterTest, RealRustfmtFormatsOrGivesNothing) {
  if (!testing::find_on_path("rustfmt")) GTEST_SKIP() << "rustfmt is not on PATH";
  TempDir dir;  // no rustfmt.toml here: the formatter's defaults apply
  testing::ScopedCwd cwd(dir.path());
  EXPECT_EQ(tooling::format_rust_code("fn main(){println!(\"hi\");}"), "fn main() {\n    println!(\"hi\");\n}\n");
  EXPECT_EQ(tooling::format_rust_code("fn main( {"), std::nullopt);
  EXPECT_EQ(tooling::format_rust_code(""), std::nullopt);
}

TEST(FormatterTest, FakeFormatterOutcomes) {
  TempDir bin;
  testing::ScopedPath path({bin.path()});
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> result;
  };
  // The failing and killed fakes print plausible code first, so the result must depend on how the
  // process ended and not on whether it printed something.
  const std::vector<Case> cases = {
      {"untrimmed output is kept", "printf '\\n  fn x() {}\\n\\n'", std::string("\n  fn x() {}\n\n")},
      {"failure status", "echo 'fn x() {}'; echo 'error: expected item' >&2; exit 1", std::nullopt},
      {"white space only", "printf ' \\n\\t\\n'", std::nullopt},
      {"not UTF-8", "printf 'fn \\377() {}\\n'", std::nullopt},
      {"killed", "echo 'fn x() {}'; kill -9 $$", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProgram rustfmt(bin.path(), "rustfmt", c.body);
    EXPECT_EQ(tooling::format_rust_code("fn x(){}"), c.result);
    // The source arrives byte for byte, with no line feed added, in the failing cases too.
    EXPECT_EQ(rustfmt.stdin_bytes(), "fn x(){}");
    EXPECT_TRUE(rustfmt.args().empty());
    // The formatter runs in the caller's folder, where the real one looks for its configuration.
    EXPECT_EQ(rustfmt.cwd(), fs::canonical(fs::current_path()));
  }
}

TEST(FormatterTest, MissingFormatterGivesNothing) {
  TempDir bin;
  testing::ScopedPath path({bin.path()});
  EXPECT_EQ(tooling::format_rust_code("fn main() {}\n"), std::nullopt);
}

TEST(FormatterTest, OneMegabyteDoesNotDeadlock) {
  // An echoing formatter fills its output pipe while its input is still
  // being written: writing and reading must go on together.
  TempDir bin;
  // Needs the full path to cat, because PATH holds only this folder.
  testing::write_script(bin / "rustfmt", "exec /bin/cat");
  testing::ScopedPath path({bin.path()});
  std::string source;
  while (source.size() < (1u << 20)) source += "fn f() { let x = 1; }\n";
  const auto formatted = tooling::format_rust_code(source);
  ASSERT_TRUE(formatted.has_value());
  // A plain comparison keeps a failure from printing both megabyte strings.
  EXPECT_TRUE(*formatted == source);
}

}  // namespace
}  // namespace oak
