#pragma once

#include <string>
#include <string_view>

namespace oak {

// The code of a model's answer: the first block fenced as Rust ("rust" or
// "rs" in any case, "rust,ignore" too), else the first fenced block, else
// the whole answer; trimmed of Unicode white space. A fence's tag that ends
// its line ("```toml", "```python") is never part of the code. Otherwise a
// hand scanner that gives the results of the leftmost-first searches
//   (?s)```rust\s*(.*?)```   and   (?s)```*\s*(.*?)```
// tried in that order.
std::string extract_code_block(std::string_view answer);

// Whether the answer's code block was opened and never closed, so the answer
// broke off: its first Rust fence, or, without one, its first fence of three
// or more backticks, has no fence after it. An answer with no fence is whole.
bool code_block_left_open(std::string_view answer);

}  // namespace oak
