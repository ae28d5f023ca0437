// The prompt request body: valid JSON of one key whose value is the prompt
// as UTF-8 (bytes that are not UTF-8 read as U+FFFD), compact, on one line.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "codegen/prompt_body.hpp"
#include "fuzz_check.hpp"
#include "util/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view prompt(reinterpret_cast<const char*>(data), size);
  const std::string body = oak::prompt_body(prompt);
  FUZZ_REQUIRE(body.find('\n') == std::string::npos);
  const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
  FUZZ_REQUIRE(!parsed.is_discarded());
  FUZZ_REQUIRE(parsed.is_object() && parsed.size() == 1 && parsed.contains("prompt"));
  FUZZ_REQUIRE(parsed["prompt"].is_string());
  FUZZ_REQUIRE(parsed["prompt"].get<std::string>() == oak::utf8_lossy(prompt));
  return 0;
}
