/*
 * Checks completion from the server's JSON to the changed buffer: parsing the answer, filtering
 * and ranking items against the typed word, and turning the accepted item into byte edits plus a
 * caret or selection. Small builders make the items, and a table of marked strings covers
 * accepting. Filtering returns indices into the item list and leaves the list itself alone.
 */
#include "lsp/completion.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace oak::lsp {
namespace {

using nlohmann::json;

// Without a sort text the label serves as one. No edit is set, so accepting such an item replaces
// the word before the caret.
CompletionItem item(std::string label, std::string sort = {}) {
  CompletionItem i;
  i.label = i.filter_text = i.insert_text = label;
  i.sort_text = sort.empty() ? label : sort;
  return i;
}

// Turns the filter's indices back into labels, so that a failure prints names in ranked order.
std::vector<std::string> labels(const std::vector<CompletionItem>& items, const std::vector<std::size_t>& order) {
  std::vector<std::string> out;
  for (std::size_t k : order) out.push_back(items[k].label);
  return out;
}

// Scattered letters from the word's start still match, below a run.
TEST(CompletionFilter, RanksPrefixesThenPartsAndDropsTheRest) {
  const std::vector<CompletionItem> items{item("sprintf"), item("print_line"), item("printf"), item("PrintMe"),
                                          item("pri"),     item("parity"),     item("uart_print"), item("xyz")};
  // The whole word comes first, then the other prefixes, with PrintMe last of them as its case
  // differs. parity has p, r and i scattered from its start, and uart_print has the run at its
  // second part. sprintf is dropped although it contains "pri", because no part of it starts
  // there.
  EXPECT_EQ(labels(items, filter_completions(items, "pri")),
            (std::vector<std::string>{"pri", "printf", "print_line", "PrintMe", "parity", "uart_print"}));
  // `pl` matches the parts of print_line; `sprintf` has no part starting p.
  EXPECT_EQ(labels(items, filter_completions(items, "pl")), (std::vector<std::string>{"print_line"}));
  // Capitals begin parts too: P and M are the starts of Print and Me.
  EXPECT_EQ(labels(items, filter_completions(items, "PM")), (std::vector<std::string>{"PrintMe"}));
  EXPECT_TRUE(filter_completions(items, "q").empty());
}

TEST(CompletionFilter, EmptyTypingKeepsTheServersOrder) {
  // The sort texts give c, b, a, which is neither the order of the list (b, a, c) nor that of the
  // labels.
  const std::vector<CompletionItem> items{item("b", "2"), item("a", "3"), item("c", "1")};
  EXPECT_EQ(labels(items, filter_completions(items, "")), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(CompletionFilter, MatchingCaseWinsATie) {
  // match_score gives an optional. It is read directly here because both words match, and is empty
  // when the typed text does not fit, as in the last check.
  EXPECT_GT(*match_score("Pr", "Print"), *match_score("Pr", "print"));
  EXPECT_GT(*match_score("pri", "printf"), *match_score("pri", "uart_print"));
  EXPECT_FALSE(match_score("ab", "a"));
}

TEST(CompletionParse, TakesListsArraysAndTheirEdits) {
  // Five entries, of which the object without a label and the bare 7 are skipped without losing
  // the others. The first has a plain edit, the second none, and the third separate insert and
  // replace ranges.
  const json answer = json::parse(R"J({"isIncomplete": true, "items": [
    {"label": " printf", "filterText": "printf", "sortText": "0001", "insertTextFormat": 2,
     "textEdit": {"range": {"start": {"line": 2, "character": 2}, "end": {"line": 2, "character": 5}},
                  "newText": "printf(${1:const char *restrict format, ...})"},
     "additionalTextEdits": [{"range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 0}},
                              "newText": "#include <stdio.h>\n"}]},
    {"label": "•puts", "kind": 3, "detail": "int"},
    {"label": "x", "textEdit": {"insert": {"start": {"line": 0, "character": 1}, "end": {"line": 0, "character": 2}},
                                "replace": {"start": {"line": 0, "character": 1}, "end": {"line": 0, "character": 4}},
                                "newText": "xx"}},
    {"nolabel": true}, 7]})J");
  const CompletionList list = parse_completion(JsonDocument::from(answer).root());
  EXPECT_TRUE(list.incomplete);
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_EQ(list.items[0].label, "printf");  // the server's leading blank or bullet goes
  EXPECT_EQ(list.items[1].label, "puts");
  EXPECT_EQ(list.items[0].filter_text, "printf");
  // insertTextFormat 2 marks a snippet in the protocol; an item without the field is plain text.
  EXPECT_TRUE(list.items[0].snippet);
  ASSERT_TRUE(list.items[0].edit);
  EXPECT_EQ(list.items[0].edit->range, (Range{{2, 2}, {2, 5}}));
  ASSERT_EQ(list.items[0].additional_edits.size(), 1u);
  // With no insertText the label is inserted, and it must be the one with the bullet already
  // removed.
  EXPECT_EQ(list.items[1].insert_text, "puts");
  EXPECT_EQ(list.items[1].kind, 3);
  EXPECT_FALSE(list.items[1].snippet);
  ASSERT_TRUE(list.items[2].edit);
  EXPECT_EQ(list.items[2].edit->range.end.character, 2u);  // the insert range

  // The protocol also allows a bare array in place of the list object, and null for no
  // completions.
  EXPECT_EQ(parse_completion(JsonDocument::from(json::parse(R"J([{"label": "a"}])J")).root()).items.size(), 1u);
  EXPECT_TRUE(parse_completion(JsonDocument::from(json()).root()).items.empty());
}

// One accept, written as the buffer before and after, with marks in place of offsets. Every text
// needs a '|', and a '^' has to stand before it.
struct AcceptCase {
  const char* name;
  std::string text;  // '|' marks the caret, '^' where the completion was asked (else at the caret)
  CompletionItem item;
  std::string expected;  // '[' and ']' mark the selection after, '|' a caret
};

// The range is in the server's terms: zero-based lines, and characters counted in UTF-16 units as
// the table's test asks for.
CompletionItem with_edit(std::string label, Range r, std::string text, bool snippet) {
  CompletionItem i = item(std::move(label));
  i.edit = TextEdit{r, std::move(text)};
  i.snippet = snippet;
  return i;
}

// The extra edits use positions in the text before the accept, like the main edit.
CompletionItem with_imports(CompletionItem i, std::vector<TextEdit> extra) {
  i.additional_edits = std::move(extra);
  return i;
}

CompletionItem as_snippet(std::string label, std::string body) {
  CompletionItem i = item(std::move(label));
  i.insert_text = std::move(body);
  i.snippet = true;
  return i;
}

class AcceptCases : public ::testing::TestWithParam<AcceptCase> {};

// Takes the marks out to get the offsets, accepts the item, applies the edits and puts marks back
// in where the caret or selection ended up.
TEST_P(AcceptCases, ChangesTheBufferAsTheServerMeant) {
  const AcceptCase& c = GetParam();
  std::string text = c.text;
  std::size_t asked = text.find('^');
  // '^' is removed before '|' is looked for, so the caret is counted in the final text: "  pr^in|"
  // gives asked 4 and caret 6.
  if (asked != std::string::npos) text.erase(asked, 1);
  const std::size_t caret = text.find('|');
  text.erase(caret, 1);
  if (asked == std::string::npos) asked = caret;
  auto change = accept_completion(c.item, text, asked, caret, Encoding::utf16);
  ASSERT_TRUE(change.ok()) << c.name << ": " << change.error().message;
  std::string out = apply_byte_edits(text, change->edits);
  if (change->after.empty()) {
    out.insert(change->after.caret, "|");
  } else {
    // The closing mark goes in first; inserting at the lower offset first would shift the higher
    // one.
    out.insert(change->after.hi(), "]");
    out.insert(change->after.lo(), "[");
  }
  EXPECT_EQ(out, c.expected) << c.name;
}

// In the emoji case the quote, two UTF-16 units, quote and space put "pr" at characters 5 to 7,
// but at bytes 7 to 9, as the emoji takes four bytes. The import above adds 19 bytes before the
// caret, which must move with them; the one below is inserted at the end of the text and moves
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptCases,
    ::testing::Values(
        AcceptCase{"word", "x = pri|;", item("printf"), "x = printf|;"},
        AcceptCase{"snippet caret at final stop", "  pri|", as_snippet("printf", "printf(\"$0\")"), "  printf(\"|\")"},
        AcceptCase{"snippet selects first placeholder", "  pri|", as_snippet("printf", "printf(${1:fmt})$0"),
                   "  printf([fmt])"},
        AcceptCase{"empty first stop is a caret", "f|", as_snippet("foo", "foo($1)$0"), "foo(|)"},
        AcceptCase{"edit range", "  a.pr|x", with_edit("print", {{0, 4}, {0, 6}}, "print", false), "  a.print|x"},
        // Typed "in" after asking at "pr": the edit's range grows to the caret.
        AcceptCase{"typing since asked", "  pr^in|", with_edit("print", {{0, 2}, {0, 4}}, "print", false), "  print|"},
        AcceptCase{"emoji before in UTF-16", "\"\xF0\x9F\x98\x80\" pr|",
                   with_edit("print", {{0, 5}, {0, 7}}, "print()", false), "\"\xF0\x9F\x98\x80\" print()|"},
        AcceptCase{"import above moves the caret", "int main() {\n  pri|\n}",
                   with_imports(as_snippet("printf", "printf($0)"), {{{{0, 0}, {0, 0}}, "#include <stdio.h>\n"}}),
                   "#include <stdio.h>\nint main() {\n  printf(|)\n}"},
        AcceptCase{"import below leaves it", "  Vec|\n// end",
                   with_imports(item("Vector"), {{{{1, 6}, {1, 6}}, "\nuse std::vec::Vec;"}}),
                   "  Vector|\n// end\nuse std::vec::Vec;"}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "edit range" becomes
      // edit_range. Two case names must not become equal this way, as duplicates are rejected.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// The accept replaces bytes 0 to 3 and the extra edit covers 1 to 2. Overlapping edits have no
// defined result, so the whole accept is refused.
TEST(CompletionAccept, RefusesAnImportOverTheWord) {
  const std::string text = "abc";
  const CompletionItem i = with_imports(item("abcd"), {{{{0, 1}, {0, 2}}, "x"}});
  EXPECT_FALSE(accept_completion(i, text, 3, 3, Encoding::utf8).ok());
}

TEST(CompletionAccept, WordStartsAtTheIdentifier) {
  // Going back from 6 passes 9, c, _ and b and stops at the dot, so the word starts at 2.
  EXPECT_EQ(word_start_before("a.b_c9", 6), 2u);
  EXPECT_EQ(word_start_before("(x", 2), 1u);
  // No identifier before the offset gives the offset itself, an empty word.
  EXPECT_EQ(word_start_before("(", 1), 1u);
  // Both bytes of the é count as part of the word, so the walk does not stop inside or after it.
  EXPECT_EQ(word_start_before("caf\xC3\xA9", 5), 0u);
}

}  // namespace
}  // namespace oak::lsp
