/*
 * Checks that compiler messages stay with their lines while the text is edited, and disappear once
 * an edit touches the line itself. The test helper changes the text first and then reports the
 * same edit to the anchors, so both stay in step; the current line numbers are then read against
 * the edited text. Tables of single edits pin the cases at the edges of lines. A random test
 * follows every byte to its original line, to show that a message is not moved to a different line
 * that merely looks the same.
 */
#include "build/diagnostic_anchors.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace oak::build {
namespace {

// Positions and lengths are in bytes and refer to the text as the edits before this one left it.
struct Edit {
  std::size_t pos;
  std::size_t removed;
  std::string inserted;
};

// Applies the edit to `text` and feeds it to `anchors`, as the editor would.
void edit(std::string& text, DiagnosticAnchors& anchors, const Edit& e) {
  text.replace(e.pos, e.removed, e.inserted);
  // Gets the text as it is after the edit, with the number of bytes that went and came at the
  // position.
  anchors.apply_edit(text, e.pos, e.removed, e.inserted.size());
}

// The columns are the same for every diagnostic, so that lines_of can check that they come through
// unchanged.
Diagnostic at_line(int line, std::string message) {
  Diagnostic d;
  d.message = std::move(message);
  d.file = "src/main.rs";
  d.line = line;
  d.column = 5;
  d.end_column = 6;
  return d;
}

// Messages with their current lines.
std::vector<std::pair<int, std::string>> lines_of(const DiagnosticAnchors& anchors,
                                                  std::string_view text) {
  std::vector<std::pair<int, std::string>> out;
  for (const Diagnostic& d : anchors.current(text)) {
    EXPECT_EQ(d.column, 5);
    EXPECT_EQ(d.end_column, 6);
    out.emplace_back(d.line, d.message);
  }
  return out;
}

// Line starts: 0 "fn main() {", 12 "    let x = 1;", 27 "}", 29 "", 30 "}".
const std::string kBuilt = "fn main() {\n    let x = 1;\n}\n\n}\n";

TEST(DiagnosticAnchors, FollowEditsAroundTheirLinesAndDropOnesThatTouchThem) {
  const struct {
    const char* what;
    std::vector<Edit> edits;
    std::vector<std::pair<int, std::string>> expected;
  } cases[] = {
      {"no edit", {}, {{2, "let"}, {4, "empty"}, {5, "brace"}}},
      {"line inserted above all", {{0, 0, "// c\n"}}, {{3, "let"}, {5, "empty"}, {6, "brace"}}},
      {"line break typed at the start of a line", {{12, 0, "\n"}}, {{3, "let"}, {5, "empty"}, {6, "brace"}}},
      {"line break typed at its end", {{26, 0, "\n"}}, {{2, "let"}, {5, "empty"}, {6, "brace"}}},
      {"a copy of the brace line inserted above it", {{30, 0, "}\n"}}, {{2, "let"}, {4, "empty"}, {6, "brace"}}},
      {"typing inside the line", {{20, 0, "y"}}, {{4, "empty"}, {5, "brace"}}},
      {"typing at the start of the line", {{12, 0, "x"}}, {{4, "empty"}, {5, "brace"}}},
      {"typing into an empty line", {{29, 0, "x"}}, {{2, "let"}, {5, "brace"}}},
      {"text and a line break inserted into an empty line", {{29, 0, "x\n"}}, {{2, "let"}, {5, "empty"}, {6, "brace"}}},
      {"the line above deleted", {{0, 12, ""}}, {{1, "let"}, {3, "empty"}, {4, "brace"}}},
      {"the empty line deleted", {{29, 1, ""}}, {{2, "let"}, {4, "brace"}}},
      {"joined to the line above", {{11, 1, ""}}, {{3, "empty"}, {4, "brace"}}},
      {"joined with the line below", {{26, 1, ""}}, {{3, "empty"}, {4, "brace"}}},
      {"a block of lines around it deleted", {{12, 17, ""}}, {{2, "empty"}, {3, "brace"}}},
      {"edit after the last line", {{32, 0, "fn f() {}\n"}}, {{2, "let"}, {4, "empty"}, {5, "brace"}}},
      {"everything replaced by itself", {{0, 32, kBuilt}}, {}},
      {"line added then removed", {{0, 0, "use x;\n"}, {0, 7, ""}}, {{2, "let"}, {4, "empty"}, {5, "brace"}}},
      {"the line cut and pasted back: gone, not guessed", {{12, 15, ""}, {12, 0, "    let x = 1;\n"}},
       {{4, "empty"}, {5, "brace"}}},
  };
  const std::vector<Diagnostic> built = {at_line(5, "brace"), at_line(2, "let"), at_line(4, "empty"),
                                         at_line(7, "beyond the text"), Diagnostic{}};
  for (const auto& c : cases) {
    std::string text = kBuilt;
    DiagnosticAnchors anchors(text, built);
    for (const Edit& e : c.edits) edit(text, anchors, e);
    EXPECT_EQ(lines_of(anchors, text), c.expected) << c.what;
  }
}

TEST(DiagnosticAnchors, TheLastLineWithoutABreakIsALine) {
  std::string text = "a\nlast";
  DiagnosticAnchors anchors(text, {at_line(2, "last")});
  edit(text, anchors, {0, 0, "b\n"});
  EXPECT_EQ(lines_of(anchors, text), (std::vector<std::pair<int, std::string>>{{3, "last"}}));
  // A break put right behind the last line ends it without changing its text, so the message
  // stays.
  edit(text, anchors, {text.size(), 0, "\n"});
  EXPECT_EQ(lines_of(anchors, text), (std::vector<std::pair<int, std::string>>{{3, "last"}}));
  edit(text, anchors, {text.size() - 1, 1, ""});
  // The break has just been removed again, so this character lands directly behind the text of the
  // line, and the message must be gone.
  edit(text, anchors, {text.size(), 0, "!"});
  EXPECT_TRUE(anchors.empty());
}

// Random edits, with every byte tagged by the line it came from: a kept
// diagnostic's line is exactly its own line's bytes, even among equal lines.
TEST(DiagnosticAnchors, AKeptDiagnosticNeverNamesAnotherLine) {
  constexpr int kNew = -1;  // inserted bytes and line breaks
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 rng(11);
  const char* pieces[] = {"", "\n", "x", "}\n", "\n\n", "}"};
  int kept = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    std::vector<int> tags;
    std::vector<Diagnostic> built;
    for (int l = 1; l <= 30; ++l) {
      // Even lines are all "}" and odd lines have only three different texts. Finding a line again
      // by its content would therefore often pick the wrong one.
      const std::string line = l % 2 == 0 ? "}" : "let v = " + std::to_string(l % 3) + ";";
      text += line + "\n";
      tags.insert(tags.end(), line.size(), l);
      tags.push_back(kNew);
      built.push_back(at_line(l, std::to_string(l)));
    }
    DiagnosticAnchors anchors(text, built);
    for (int step = 0; step < 20; ++step) {
      // The end of the text is a valid position, where only an insertion is possible. The length
      // is at most 4 and is cut at the end of the text.
      const std::size_t pos = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
      const std::size_t len =
          std::uniform_int_distribution<std::size_t>(0, std::min<std::size_t>(4, text.size() - pos))(rng);
      const std::string inserted = pieces[rng() % std::size(pieces)];
      edit(text, anchors, {pos, len, inserted});
      // Repeats the edit on the tags, removal first and then insertion, so that tags[i] still
      // belongs to text[i].
      tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(pos),
                 tags.begin() + static_cast<std::ptrdiff_t>(pos + len));
      tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(pos), inserted.size(), kNew);
    }
    // Collects the tags line by line, starting with one empty line; the breaks themselves are left
    // out.
    std::vector<std::vector<int>> line_tags(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') line_tags.emplace_back();
      else line_tags.back().push_back(tags[i]);
    }
    for (const Diagnostic& d : anchors.current(text)) {
      // The message holds the number of the line the diagnostic was built for.
      const int origin = std::stoi(d.message);
      const std::size_t length = origin % 2 == 0 ? 1 : 10;  // "}" or "let v = N;"
      ASSERT_LE(static_cast<std::size_t>(d.line), line_tags.size());
      EXPECT_EQ(line_tags[d.line - 1], std::vector<int>(length, origin)) << "round " << round;
      ++kept;
    }
  }
  // There are 300 * 30 = 9000 diagnostics in all. Without this limit, anchors that dropped every
  // message would pass the test.
  EXPECT_GT(kept, 3000);  // most lines escape the edits and must be kept
}

}  // namespace
}  // namespace oak::build
