/*
 * Checks how hover text in Markdown becomes a list of plain text, code and rule blocks, first from
 * Markdown strings and then from the JSON shapes a server may answer with. The JSON side uses the
 * same conversion for Markdown values, while plain text and code with a language bypass it.
 */
#include "lsp/markdown_plain.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace oak::lsp {
namespace {

using K = HoverBlock::Kind;
using Blocks = std::vector<HoverBlock>;

// Blocks are compared whole and in order, so a stray empty block fails a case as much as wrong
// text does.
struct MdCase {
  const char* markdown;
  Blocks blocks;
};

class MarkdownCases : public ::testing::TestWithParam<MdCase> {};

TEST_P(MarkdownCases, ShowsAsPlainTextAndCode) { EXPECT_EQ(markdown_to_blocks(GetParam().markdown), GetParam().blocks); }

// Marks are dropped only where they format something: the underscores in my_var_name and a lone *
// stay. A backslash goes before punctuation but stays in a\b, and an unknown entity is left as
// written. Several blank lines shrink to one between paragraphs, and input with nothing but
// newlines gives no block at all.
INSTANTIATE_TEST_SUITE_P(
    Table, MarkdownCases,
    ::testing::Values(
        MdCase{"**bold** and *it* and __b__ and _i_", {{K::text, "bold and it and b and i"}}},
        // Identifiers and products keep their marks.
        MdCase{"my_var_name and a * b", {{K::text, "my_var_name and a * b"}}},
        MdCase{"call `do_it(*p)` now", {{K::text, "call do_it(*p) now"}}},
        MdCase{"`` a`b ``", {{K::text, "a`b"}}},
        MdCase{"see [the docs](https://x.org/a_b) and ![pic](p.png)", {{K::text, "see the docs and pic"}}},
        MdCase{"### function `printf`", {{K::text, "function printf"}}},
        MdCase{"\\*not\\* \\_em\\_ a\\b", {{K::text, "*not* _em_ a\\b"}}},
        MdCase{"a &lt; b &amp;&amp; c &gt; d &unknown;", {{K::text, "a < b && c > d &unknown;"}}},
        MdCase{"> quoted", {{K::text, "quoted"}}},
        MdCase{"line one  \nline two\n\n\n\nnext para", {{K::text, "line one\nline two\n\nnext para"}}},
        MdCase{"→ `int`\n\n---\n```cpp\nint printf(const char *, ...)\n```\n",
               {{K::text, "→ int"}, {K::rule, ""}, {K::code, "int printf(const char *, ...)"}}},
        // Code keeps its marks and blank lines; a longer fence closes a fence.
        MdCase{"~~~\n**x**\n\n  y_z\n~~~~", {{K::code, "**x**\n\n  y_z"}}},
        MdCase{"````\n```\ninner\n```\n````", {{K::code, "```\ninner\n```"}}},
        // An unclosed fence runs to the end.
        MdCase{"text\n```rust\nfn main() {}", {{K::text, "text"}, {K::code, "fn main() {}"}}},
        MdCase{"", {}}, MdCase{"\n\n", {}}));

TEST(HoverContents, TakesEveryShape) {
  using nlohmann::json;
  EXPECT_EQ(hover_blocks(JsonDocument::from(json::parse(R"J({"kind": "markdown", "value": "**x**\n```c\nint x;\n```"})J")).root()),
            (Blocks{{K::text, "x"}, {K::code, "int x;"}}));
  // The plaintext kind keeps its asterisks and loses just the newline at the end.
  EXPECT_EQ(hover_blocks(JsonDocument::from(json::parse(R"J({"kind": "plaintext", "value": "**x** stays\n"})J")).root()),
            (Blocks{{K::text, "**x** stays"}}));
  // The older array form mixes both: an object with a language is code as it stands, and a bare
  // string is Markdown.
  EXPECT_EQ(hover_blocks(JsonDocument::from(json::parse(R"J([{"language": "rust", "value": "fn f()"}, "*doc*"])J")).root()),
            (Blocks{{K::code, "fn f()"}, {K::text, "doc"}}));
  EXPECT_EQ(hover_blocks(JsonDocument::from(json::parse(R"J("plain `s`")J")).root()), (Blocks{{K::text, "plain s"}}));
  // A missing value and a null answer both give no blocks, so a caller can take empty as nothing
  // to show.
  EXPECT_TRUE(hover_blocks(JsonDocument::from(json::parse(R"J({"kind": "markdown"})J")).root()).empty());
  EXPECT_TRUE(hover_blocks(JsonDocument::from(json()).root()).empty());
}

}  // namespace
}  // namespace oak::lsp
