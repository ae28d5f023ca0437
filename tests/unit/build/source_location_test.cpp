/*
 * Checks two readers of "file:line:column": parse_location accepts a string only if all of it is a
 * location, while find_locations picks locations out of running text and reports where they stand.
 * Spans are half-open byte offsets, so letters outside ASCII count for more than one.
 */
#include "build/source_location.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oak::build {

// Has to sit beside LocationSpan's namespace members for GoogleTest to find it. Prints, for
// example, "[5,21) src/main.rs:12:5".
void PrintTo(const LocationSpan& s, std::ostream* os) {
  *os << "[" << s.begin << "," << s.end << ") " << s.location.file << ":" << s.location.line << ":"
      << s.location.column;
}

namespace {

TEST(ParseLocation, TakesTheLastTwoFieldsAsNumbers) {
  const struct {
    std::string text;
    std::optional<SourceLocation> location;
  } cases[] = {
      {"src/main.rs:12:5", SourceLocation{"src/main.rs", 12, 5}},
      {"src/dir with space/mödül.rs:1:17", SourceLocation{"src/dir with space/mödül.rs", 1, 17}},
      {"odd:name.rs:3:4", SourceLocation{"odd:name.rs", 3, 4}},
      {"main.rs:12", std::nullopt},
      {"main.rs:x:5", std::nullopt},
      {"main.rs:0:5", std::nullopt},
      {"main.rs:1:2 ", std::nullopt},
      {":1:2", std::nullopt},
      {"main.rs:1:9999999999", std::nullopt},
      // Found by fuzzing: a minus sign read as part of the number.
      {"main.rs:2:-9", std::nullopt},
      {"main.rs:-2:9", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_location(c.text), c.location) << c.text;
}

// After an arrow the path may contain blanks and colons; in prose it ends at a blank, and
// surrounding punctuation stays outside the span. In the second row the path starts at byte 7 and
// takes 34 bytes, two of them extra for ö and ü, so it ends at 41, before the carriage return.
TEST(FindLocations, FindsPathsWithLineAndColumnButNotTimesOrPorts) {
  const struct {
    std::string text;
    std::vector<LocationSpan> spans;
  } cases[] = {
      {" --> src/main.rs:12:5", {{5, 21, {"src/main.rs", 12, 5}}}},
      {"   ::: src/dir with space/mödül.rs:1:17\r",
       {{7, 41, {"src/dir with space/mödül.rs", 1, 17}}}},
      {"  --> src/a:b/main.rs:3:4", {{6, 25, {"src/a:b/main.rs", 3, 4}}}},
      {"thread 'main' panicked at src/main.rs:5:9:", {{26, 41, {"src/main.rs", 5, 9}}}},
      {"see memory.x:3:1 and `build.rs:10:2`.",
       {{4, 16, {"memory.x", 3, 1}}, {22, 35, {"build.rs", 10, 2}}}},
      {"ok\n(in lib/util:7:8)", {{7, 19, {"lib/util", 7, 8}}}},
      {"at 12:30:45 on http://host:80 and http://host:80:90/x.rs:1:2", {}},
      {"version 1.2:3:4, v1:2:3, .rs:1:2", {}},
      {"referenced by main.rs:2 (src/main.rs:2)", {}},
      {"x.rs:1:2:3 and y.rs:1:2.rs", {}},
      {" --> no location here", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(find_locations(c.text), c.spans) << c.text;
}

}  // namespace
}  // namespace oak::build
