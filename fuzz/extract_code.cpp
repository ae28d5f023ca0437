// Code extraction from an answer: the code is part of the answer, trimmed,
// and extracting again from the answer is stable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codegen/extract_code_block.hpp"
#include "fuzz_check.hpp"
#include "util/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const std::string code = oak::extract_code_block(answer);
  FUZZ_REQUIRE(answer.find(code) != std::string_view::npos);
  FUZZ_REQUIRE(oak::trim_unicode_whitespace(code) == code);
  // An answer without a fence is its own code, trimmed.
  if (answer.find("```") == std::string_view::npos)
    FUZZ_REQUIRE(code == oak::trim_unicode_whitespace(answer));
  // A fenced block of Rust gives back exactly its trimmed content.
  const std::string fenced = "```rust\n" + code + "\n```";
  if (code.find("```") == std::string::npos)
    FUZZ_REQUIRE(oak::extract_code_block(fenced) == code);
  return 0;
}
