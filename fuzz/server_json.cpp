// JSON from a model server, parsed only when it nests at most 64 deep: the
// cheap depth scan must agree with the parser on every text it accepts, and
// refuse only texts the parser rejects or finds too deep.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "codegen/backends/chat_backend.hpp"
#include "fuzz_check.hpp"

namespace {

std::size_t depth_of(const nlohmann::json& value) {
  if (!value.is_structured()) return 0;
  std::size_t deepest = 0;
  for (const auto& item : value) deepest = std::max(deepest, depth_of(item));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The parser's own recursion is what the limit guards against: keep the
  // reference parse small.
  if (size > 16 * 1024) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto bounded = oak::parse_server_json(text);
  const auto full = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // The parser takes a raw NUL for the end of the text; a server's JSON
  // holding one is refused whole.
  const bool has_nul = text.find('\0') != std::string_view::npos;
  if (bounded) {
    FUZZ_REQUIRE(!has_nul);
    FUZZ_REQUIRE(!full.is_discarded());
    FUZZ_REQUIRE(*bounded == full);
    FUZZ_REQUIRE(depth_of(full) <= oak::kMaxJsonDepth);
  } else {
    FUZZ_REQUIRE(has_nul || full.is_discarded() || depth_of(full) > oak::kMaxJsonDepth);
  }
  return 0;
}
