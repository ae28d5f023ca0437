#include "codegen/extract_code_block.hpp"

#include <gtest/gtest.h>

namespace oak {
namespace {

struct Case {
  std::string answer;
  std::string code;
};

class ExtractCodeBlock : public ::testing::TestWithParam<Case> {};

TEST_P(ExtractCodeBlock, TakesTheBlockTheSearchesWouldFind) {
  EXPECT_EQ(extract_code_block(GetParam().answer), GetParam().code) << "answer: " << GetParam().answer;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractCodeBlock,
    ::testing::Values(
        Case{"Here it is:\n```rust\nfn main() {}\n```\nDone.", "fn main() {}"},
        Case{"```\nfn main() {}\n```", "fn main() {}"},
        // A tag ending its line names the language and is left out.
        Case{"```python\nprint(1)\n```", "print(1)"},
        Case{"```toml\n[package]\n```", "[package]"},
        Case{"```rs\nfn main() {}\n```", "fn main() {}"},
        Case{"```Rust\nfn main() {}\n```", "fn main() {}"},
        Case{"```rust,ignore  \nfn main() {}\n```", "fn main() {}"},
        Case{"```RS\rfn main() {}\r```", "fn main() {}"},
        // A block tagged Rust wins over a first block in another language.
        Case{"```toml\n[package]\n```\n```rs\nfn main() {}\n```", "fn main() {}"},
        Case{"```\nnotes\n```\n```Rust\nfn main() {}\n```", "fn main() {}"},
        // A first line that is not a single word is code, not a tag.
        Case{"```fn main() {}\n```", "fn main() {}"},
        Case{"```rust\nfn a() {}\n```\n```rust\nfn b() {}\n```", "fn a() {}"},
        Case{"```\nx\n```\n```rust\ny\n```", "y"},
        Case{"```rust\nfn main() {}", "```rust\nfn main() {}"},
        Case{"```rust```", ""},
        Case{"```rust   ```", ""},
        Case{"`````", ""},
        Case{"````", "````"},
        Case{"use ``x`` then ```y```", "x`` then"},
        Case{"  hello \n", "hello"},
        Case{"", ""},
        // "rustc" is a tag of its own, not Rust.
        Case{"```rustc\nx\n```", "x"},
        Case{"```rustc\nx\n```\n```rust\ny\n```", "y"},
        // A run of five or more closes on itself only when no fence follows.
        Case{"`````a```", "a"},
        // Line breaks that arrive as CR are white space like LF.
        Case{"Prose\r```rust\rfn main() {\r}\r```\r", "fn main() {\r}"},
        // Unicode white space: no-break space, ideographic space, line separator.
        Case{"```rust\n\u00A0fn main() {}\u3000\n```", "fn main() {}"},
        Case{"\u3000\u2028 plain answer\u00A0\u0085", "plain answer"},
        // Other characters stay, even when they look blank.
        Case{"```\n\u200Bx\u200B\n```", "\u200Bx\u200B"}),
    [](const ::testing::TestParamInfo<Case>& info) { return "line" + std::to_string(info.index + 1); });

struct OpenCase {
  std::string answer;
  bool open;
};

class CodeBlockLeftOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(CodeBlockLeftOpen, TellsAnAnswerThatBrokeOffInsideItsCode) {
  EXPECT_EQ(code_block_left_open(GetParam().answer), GetParam().open) << "answer: " << GetParam().answer;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeBlockLeftOpen,
    ::testing::Values(
        OpenCase{"Here it is:\n```rust\nfn main() {\n    let precious = compute();", true},
        // The default protocol's lines joined as they came, CR for a break.
        OpenCase{"```rust\rfn main() {    let precious = compute();", true},
        OpenCase{"```rust\rfn main() {}\r```\r", false},
        OpenCase{"```\nfn main() {", true},
        OpenCase{"````", true},
        // A Rust fence left open is not made whole by an earlier plain block.
        OpenCase{"```\nx\n```\n```rust\nfn main() {", true},
        OpenCase{"```rust\nfn main() {}\n```\n```text\nmore", false},
        // No fence: the whole answer is the code, as ever.
        OpenCase{"fn main() {}", false},
        OpenCase{"", false},
        OpenCase{"use ``x`` here", false},
        OpenCase{"`````", false},
        OpenCase{"```rust```", false},
        OpenCase{"```rs\nfn main() {", true},
        OpenCase{"```toml\nx = 1\n```\n```Rust\nfn main() {", true}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return "line" + std::to_string(info.index + 1); });

}  // namespace
}  // namespace oak
