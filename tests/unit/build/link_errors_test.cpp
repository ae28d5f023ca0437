// A failed link as Problems rows: real host links that failed the way the
// board's linkers fail (tests/fixtures/link_errors/capture.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build/build_result.hpp"
#include "support/temp_dir.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using build::Diagnostic;
using build::Severity;

// Builds the path from the bare name: "ram_overflow_lld" reads ram_overflow_lld.stderr in the
// fixtures folder.
std::string fixture(const std::string& name) {
  return testing::read_file(fs::path(OAKBENCH_SOURCE_DIR) / "tests" / "fixtures" / "link_errors" / (name + ".stderr"));
}

// Holds only what differs between rows. Severity, file and line are the same for all of them and
// are checked in the loop.
struct Row {
  std::string message;
  std::vector<std::string> notes;
};

TEST(LinkErrors, OverflowsAndUndefinedSymbolsBecomeRowsWithoutAPlace) {
  const std::string lld_reference =
      ">>> referenced by main.rs:6 (src/main.rs:6)";
  // Both linkers' wordings must give the same message, with the linker's own line kept as a note.
  // Amounts are grouped by thousands, so 1234567 reads 1,234,567 and 12 stays as it is. In the
  // last case the "will not fit" line makes no row of its own: only the two overflows do.
  const struct {
    const char* name;
    std::string log;
    std::vector<Row> rows;
  } cases[] = {
      {"rust-lld: a buffer larger than RAM", fixture("ram_overflow_lld"), {{"RAM overflowed by 1,024 bytes", {}}}},
      {"rust-lld: two functions nothing defines", fixture("undefined_symbol_lld"),
       {{"undefined symbol: sensor_init", {lld_reference}}, {"undefined symbol: sensor_read", {lld_reference}}}},
      {"GNU ld: the same two", fixture("undefined_reference_ld"),
       {{"undefined symbol: sensor_init", {"/tmp/oakbench-link-capture/undefined/src/main.rs:6: undefined reference to `sensor_init'"}},
        {"undefined symbol: sensor_read",
         {"/usr/bin/ld.bfd: /tmp/oakbench-link-capture/undefined/src/main.rs:6: undefined reference to `sensor_read'"}}}},
      // GNU ld's wording and a larger amount, in the shape ld prints them.
      {"GNU ld: a region overflowed by millions",
       "error: linking with `cc` failed: exit status: 1\n"
       "  |\n"
       "  = note: ld: firmware section `.data' will not fit in region `FLASH'\n"
       "          ld: region `FLASH' overflowed by 1234567 bytes\n"
       "          ld: region `RAM' overflowed by 12 bytes\n"
       "          collect2: error: ld returned 1 exit status\n",
       {{"FLASH overflowed by 1,234,567 bytes", {}}, {"RAM overflowed by 12 bytes", {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const build::BuildResult result = build::read_build_result(c.log, "/tmp/demo", 1 << 20);
    // Stops the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(result.report.diagnostics.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const Diagnostic& d = result.report.diagnostics[i];
      EXPECT_EQ(d.severity, Severity::error);
      EXPECT_EQ(d.message, c.rows[i].message);
      EXPECT_EQ(d.notes, c.rows[i].notes);
      // The row has no place to jump to, even when a note mentions main.rs:6.
      EXPECT_TRUE(d.file.empty()) << d.file;
      EXPECT_EQ(d.line, 0);
    }
    // The count equals the rows, so the general "linking failed" error is replaced by them and not
    // counted as well.
    EXPECT_EQ(result.report.errors, static_cast<int>(c.rows.size()));
    EXPECT_EQ(result.report.warnings, 0);
  }
}

TEST(LinkErrors, AFailureThatNamesNeitherStaysAsRustcToldIt) {
  // This log names no region and no symbol, so there is nothing to make rows from and rustc's
  // single error is kept with its notes.
  const build::BuildResult result = build::read_build_result(fixture("libraries_missing_lld"), "/tmp/demo", 1 << 20);
  ASSERT_EQ(result.report.diagnostics.size(), 1u);
  const Diagnostic& d = result.report.diagnostics[0];
  EXPECT_EQ(d.message, "linking with `rust-lld` failed: exit status: 1");
  // Must stop the test on failure, because notes[2] is read next.
  ASSERT_EQ(d.notes.size(), 3u);
  EXPECT_TRUE(d.notes[2].starts_with("note: rust-lld: error: unable to find library -lgcc_s")) << d.notes[2];
  EXPECT_EQ(result.report.errors, 1);
}

}  // namespace
}  // namespace oak
