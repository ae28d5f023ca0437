#include "codegen/prompt_body.hpp"

#include <nlohmann/json.hpp>

#include "util/text.hpp"

namespace oak {

std::string prompt_body(std::string_view prompt) {
  // The text is made valid first so that the writer never meets a bad byte;
  // its own escaping is exactly the one the server expects.
  const nlohmann::json body = {{"prompt", utf8_lossy(prompt)}};
  return body.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

}  // namespace oak
