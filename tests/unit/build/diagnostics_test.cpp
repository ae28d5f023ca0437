/*
 * Feeds captured compiler and build logs to parse_diagnostics and compares the diagnostics it
 * returns, in order and field by field, with hand-written ones. Most inputs sit in one shared
 * table, which is read as it stands, with CRLF line ends, and joined into a single long log; the
 * coloured log is checked against the first row of that table. Rows are built with two small
 * helpers, and a printer makes a mismatch readable. Row order therefore matters: two tests pick
 * entries by index. A last group of hand-made logs covers marks from which no sensible end column
 * can be derived.
 */
#include "build/diagnostics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oak::build {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of Diagnostic and outside the unnamed one below, or failures would fall back to a less readable
// form. The first row prints as "error[E0425] cannot find value `x` in this scope @
// src/main.rs:10:20-21", and a diagnostic without a code shows empty brackets.
void PrintTo(const Diagnostic& d, std::ostream* os) {
  *os << (d.severity == Severity::error ? "error" : "warning") << "[" << d.code << "] " << d.message
      << " @ " << d.file << ":" << d.line << ":" << d.column << "-" << d.end_column;
  // A note can hold line feeds of its own. Only its first line gets the indent, so continuation
  // lines start at the margin in a failure message.
  for (const auto& n : d.notes) *os << "\n    " << n;
}

namespace {

// Builds an expected error. end_column is exclusive: one mark at column 20 gives 21. Pass an empty
// file and three zeros for an error that names no location, and an empty code when the heading has
// no brackets.
Diagnostic error(std::string code, std::string message, std::string file, int line, int column,
                 int end_column, std::vector<std::string> notes = {}) {
  // The values are positional, so their order has to follow Diagnostic. line, column and
  // end_column are all int, and swapping two of them would still compile.
  return {Severity::error, std::move(code), std::move(message), std::move(file), line, column,
          end_column, std::move(notes)};
}

// There is no parameter for a code: the warnings in these logs carry none in their heading, and
// the lint name only turns up in a note, which is compared as text.
Diagnostic warning(std::string message, std::string file, int line, int column, int end_column,
                   std::vector<std::string> notes = {}) {
  return {Severity::warning, "", std::move(message), std::move(file), line, column, end_column,
          std::move(notes)};
}

// One log and everything it should yield. A row with an empty list is a real check as well: it
// fails as soon as a summary line or a program's own output is taken for a diagnostic.
struct Case {
  const char* what;
  std::string log;
  // Compared as a whole vector, so an extra, missing or reordered diagnostic fails the row, as
  // does a difference in a note.
  std::vector<Diagnostic> expected;
};

// rustc 1.95 output captured from a throwaway project, trimmed.
const std::vector<Case>& cases() {
  // The start column is the one on the "-->" line, while the end comes from the marks and counts
  // characters, not bytes or screen cells. In the row with wide characters, 18 marks cover 14
  // characters because four of them take two cells each, so the span runs from 34 to 34 + 14 = 48.
  // An end column of 0 means there is none, as for spans over several lines. Continuation lines of
  // a note lose their indentation and are joined by line feeds.
  static const std::vector<Case> all = {
      {"error with a code; a help's suggestion does not move it",
       R"(   Compiling demo v0.1.0 (/tmp/demo)
error[E0425]: cannot find value `x` in this scope
  --> src/main.rs:10:20
   |
10 |     println!("{}", x);
   |                    ^
   |
help: a local variable with a similar name exists
   |
10 -     println!("{}", x);
10 +     println!("{}", s);
   |

)",
       {error("E0425", "cannot find value `x` in this scope", "src/main.rs", 10, 20, 21,
              {"help: a local variable with a similar name exists"})}},

      {"warning in a path with spaces and non-ASCII",
       R"(warning: unused variable: `größe`
 --> src/dir with space/mödül.rs:3:9
  |
3 |     let größe = 3;
  |         ^^^^^ help: if this is intentional, prefix it with an underscore: `_größe`
  |
  = note: `#[warn(unused_variables)]` (part of `#[warn(unused)]`) on by default
)",
       {warning("unused variable: `größe`", "src/dir with space/mödül.rs", 3, 9, 14,
                {"note: `#[warn(unused_variables)]` (part of `#[warn(unused)]`) on by default"})}},

      {"secondary labels; a note with its own location",
       R"(error[E0061]: this function takes 2 arguments but 1 argument was supplied
  --> src/main.rs:14:5
   |
14 |     takes(1);
   |     ^^^^^--- argument #2 of type `&str` is missing
   |
note: function defined here
  --> src/main.rs:3:4
   |
 3 | fn takes(a: u32, b: &str) -> u32 {
   |    ^^^^^         -------
help: provide the argument
   |
14 |     takes(1, /* &str */);
   |            ++++++++++++
)",
       {error("E0061", "this function takes 2 arguments but 1 argument was supplied", "src/main.rs",
              14, 5, 10, {"note: function defined here", "help: provide the argument"})}},

      {"secondary label left of the primary; a string with ö",
       R"(error[E0308]: mismatched types
 --> src/odd.rs:3:18
  |
3 |     let r: i32 = "ö";
  |            ---   ^^^ expected `i32`, found `&str`
  |            |
  |            expected due to this
)",
       {error("E0308", "mismatched types", "src/odd.rs", 3, 18, 21)}},

      {"wide characters take two cells, before the span and in it",
       R"(error[E0308]: mismatched types
 --> src/main.rs:2:34
  |
2 |     let _s = "日本"; let _r: i32 = ("日本", "日本").1;
  |                              ---   ^^^^^^^^^^^^^^^^^^ expected `i32`, found `&str`
  |                              |
  |                              expected due to this
)",
       {error("E0308", "mismatched types", "src/main.rs", 2, 34, 48)}},

      {"span over several lines has no end column",
       R"(error[E0317]: `if` may be missing an `else` clause
  --> src/main.rs:15:5
   |
14 |   fn h(flag: bool) -> u32 {
   |                       --- expected `u32` because of this return type
15 | /     if flag {
16 | |         1
17 | |     }
   | |_____^ expected `u32`, found `()`
   |
   = note: `if` expressions without `else` evaluate to `()`
   = help: consider adding an `else` block that evaluates to the expected type
)",
       {error("E0317", "`if` may be missing an `else` clause", "src/main.rs", 15, 5, 0,
              {"note: `if` expressions without `else` evaluate to `()`",
               "help: consider adding an `else` block that evaluates to the expected type"})}},

      {"span starting inside a line and running on",
       R"(error[E0308]: mismatched types
 --> src/main.rs:5:22
  |
5 |       let total: u32 = {
  |  ______________________^
6 | |         "x"
7 | |     };
  | |_____^ expected `u32`, found `&str`
)",
       {error("E0308", "mismatched types", "src/main.rs", 5, 22, 0)}},

      {"::: label in another file, then a line of the same number",
       R"(error[E0308]: mismatched types
  --> src/dir with space/mödül.rs:4:22
   |
 4 |         let _q: u8 = 300u32;
   |                 --   ^^^^^^ expected `u8`, found `u32`
   |                 |
   |                 expected due to this
   |
  ::: src/main.rs:21:5
   |
21 |     make_bad!();
   |     ----------- in this macro invocation
   |
   = note: this error originates in the macro `make_bad` (in Nightly builds, run with -Z macro-backtrace for more info)
help: change the type of the numeric literal from `u32` to `u8`
   |
 4 -         let _q: u8 = 300u32;
 4 +         let _q: u8 = 300u8;
   |
)",
       {error("E0308", "mismatched types", "src/dir with space/mödül.rs", 4, 22, 28,
              {"note: this error originates in the macro `make_bad` (in Nightly builds, run with -Z "
               "macro-backtrace for more info)",
               "help: change the type of the numeric literal from `u32` to `u8`"})}},

      {"note continued on indented lines",
       R"(error[E0277]: cannot add `&str` to `{integer}`
  --> src/main.rs:23:10
   |
23 |     })() + "z";
   |          ^ no implementation for `{integer} + &str`
   |
   = help: the following other types implement trait `Add<Rhs>`:
             `&f128` implements `Add<f128>`
             `&f128` implements `Add`
           and 56 others
)",
       {error("E0277", "cannot add `&str` to `{integer}`", "src/main.rs", 23, 10, 11,
              {"help: the following other types implement trait `Add<Rhs>`:\n"
               "`&f128` implements `Add<f128>`\n`&f128` implements `Add`\nand 56 others"})}},

      {"span reaching past the end of the line; a location in a path with ':'",
       R"(error[E0601]: `main` function not found in crate `demo`
 --> src/a:b/main.rs:1:13
  |
1 | fn mian() {}
  |             ^ consider adding a `main` function to `src/main.rs`
)",
       {error("E0601", "`main` function not found in crate `demo`", "src/a:b/main.rs", 1, 13, 14)}},

      {"location-less errors are kept, the summaries after them are not",
       R"(error: linking with `cc` failed: exit status: 1
  |
  = note: some arguments are omitted. use `--verbose` to show all linker arguments
  = note: rust-lld: error: undefined symbol: no_such_symbol_xyz
          >>> referenced by main.rs:2 (src/main.rs:2)
          collect2: error: ld returned 1 exit status
          

error: could not compile `demo` (bin "demo") due to 1 previous error
error: failed to parse manifest at `/tmp/x/Cargo.toml`

Caused by:
  missing field `name`
warning: unused manifest key: package.colour
)",
       {error("", "linking with `cc` failed: exit status: 1", "", 0, 0, 0,
              {"note: some arguments are omitted. use `--verbose` to show all linker arguments",
               "note: rust-lld: error: undefined symbol: no_such_symbol_xyz\n>>> referenced by "
               "main.rs:2 (src/main.rs:2)\ncollect2: error: ld returned 1 exit status"}),
        error("", "failed to parse manifest at `/tmp/x/Cargo.toml`", "", 0, 0, 0),
        warning("unused manifest key: package.colour", "", 0, 0, 0)}},

      {"summaries only",
       R"(Some errors have detailed explanations: E0061, E0308, E0425.
For more information about an error, try `rustc --explain E0061`.
warning: `demo` (bin "demo") generated 1 warning
error: could not compile `demo` (bin "demo") due to 4 previous errors; 1 warning emitted
error: aborting due to 2 previous errors; 1 warning emitted
warning: 2 warnings emitted
warning: build failed, waiting for other jobs to finish...
)",
       {}},

      {"the program's own output after cargo's Running line",
       R"(   Compiling demo v0.1.0 (/tmp/demo)
    Finished `dev` profile [unoptimized + debuginfo] target(s) in 0.31s
     Running `target/debug/demo`
error: sensor not found
warning: low battery
)",
       {}},

      {"no diagnostics", "   Compiling demo v0.1.0 (/tmp/demo)\nerrors: none\nwarning:no space\n", {}},
      {"empty log", "", {}},
  };
  // The table is built on the first call and shared from then on, so tests may keep references
  // into it.
  return all;
}

// Puts a carriage return before each line feed, so "a\nb\n" becomes "a\r\nb\r\n". Input that
// already has CRLF ends would get a second carriage return, so pass it text with plain line feeds.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // The carriage return has to go in before the line feed itself is copied on the next line.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Each log is parsed twice against the same expectation. With CRLF ends no carriage return may
// survive in a message, file name or note, and the columns must not shift.
TEST(ParseDiagnostics, ReadsRustcAndCargoMessages) {
  for (const auto& c : cases()) {
    // Names the row in a failure message, since both checks below look alike for every row.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_diagnostics(c.log).diagnostics, c.expected);
    EXPECT_EQ(parse_diagnostics(with_crlf(c.log)).diagnostics, c.expected) << "with CRLF";
  }
}

TEST(ParseDiagnostics, IgnoresColourEscapes) {
  // The escapes split the words the parser looks for: "error[E0425]" is parted from its colon, and
  // the arrow from the path. The mark still stands 20 places after the bar, one for the separating
  // blank and 19 before column 20. The last two lines are summaries, which have to be dropped in
  // colour too.
  const std::string coloured =
      "\x1b[1m\x1b[92m   Compiling\x1b[0m demo v0.1.0 (/tmp/demo)\n"
      "\x1b[1m\x1b[91merror[E0425]\x1b[0m\x1b[1m: cannot find value `x` in this scope\x1b[0m\n"
      "  \x1b[1m\x1b[94m--> \x1b[0msrc/main.rs:10:20\n"
      "   \x1b[1m\x1b[94m|\x1b[0m\n"
      "\x1b[1m\x1b[94m10\x1b[0m \x1b[1m\x1b[94m|\x1b[0m     println!(\"{}\", x);\n"
      "   \x1b[1m\x1b[94m|\x1b[0m                    \x1b[1m\x1b[91m^\x1b[0m\n"
      "   \x1b[1m\x1b[94m|\x1b[0m\n"
      "\x1b[1m\x1b[96mhelp\x1b[0m: a local variable with a similar name exists\n"
      "\n"
      "\x1b[1m\x1b[33mwarning\x1b[0m: `demo` (bin \"demo\") generated 1 warning\n"
      "\x1b[1m\x1b[91merror\x1b[0m: could not compile `demo` (bin \"demo\") due to 1 previous error\n";
  // Tied to the first row of the table. This log leaves out the suggested replacement lines under
  // the help, which makes no difference because only the help's heading is kept as a note.
  EXPECT_EQ(parse_diagnostics(coloured).diagnostics, cases()[0].expected);
}

// Checks that one message ends where the next begins: no row may lend its notes, marks or location
// to its neighbour. Adding a row that expects diagnostics means raising the totals here.
TEST(ParseDiagnostics, CountsErrorsAndWarningsOfAWholeBuild) {
  std::string log;
  // The row with cargo's Running line stands after all rows that expect diagnostics, so the
  // program output it introduces cannot hide any of them. The added line feed puts a blank line
  // between logs that already end in one.
  for (const auto& c : cases()) log += c.log + "\n";
  const DiagnosticReport report = parse_diagnostics(log);
  EXPECT_EQ(report.errors, 11);
  EXPECT_EQ(report.warnings, 2);
  // The two totals have to add up to the list, 11 + 2 = 13. This one is an ASSERT because the
  // checks below index into the list.
  ASSERT_EQ(report.diagnostics.size(), 13u);
  // The second entry is the only located warning. Its file name shows that a path with spaces and
  // non-ASCII letters survives among other messages.
  EXPECT_EQ(report.diagnostics[1].severity, Severity::warning);
  EXPECT_EQ(report.diagnostics[1].file, "src/dir with space/mödül.rs");
}

// Found by fuzzing: a stray continuation byte under the marks gave a span
// of no characters, marks under a "0 |" line before the "-->" line an end
// before the start, and marks starting inside a wide character that ends the
// line a span of no characters.
TEST(ParseDiagnostics, MarksEndAfterTheirStartOrNotAtAll) {
  // This local array hides the cases() table inside the test. In the first row the stray byte
  // counts as one character, so the span is 5 to 6. In the second the marks come before the
  // location and are not used for an end. In the third the wide character fills cells 5 and 6 and
  // the mark stands under cell 6, so no whole character is left to cover.
  const struct {
    std::string log;
    // The start column holds whatever the marks do; only end_column falls back to 0.
    int column, end_column;
  } cases[] = {
      {"error[E0425]: cannot find value `x` in this scope\n --> src/main.rs:3:5\n  |\n"
       "3 |     \x92\n  |     ^ not found in this scope\n",
       5, 6},
      {"error: cannot find value\n0 | x\n  | ^\n --> src/main.rs:3:5\n", 5, 0},
      {"error: cannot find value\n --> src/main.rs:3:5\n  |\n3 |     \u4E2D\n  |      ^\n", 5, 0},
  };
  for (const auto& c : cases) {
    const DiagnosticReport report = parse_diagnostics(c.log);
    // Stops the test before the checks below would read the first element of an empty list.
    ASSERT_EQ(report.diagnostics.size(), 1u) << c.log;
    EXPECT_EQ(report.diagnostics[0].line, 3) << c.log;
    EXPECT_EQ(report.diagnostics[0].column, c.column) << c.log;
    EXPECT_EQ(report.diagnostics[0].end_column, c.end_column) << c.log;
  }
}

}  // namespace
}  // namespace oak::build
