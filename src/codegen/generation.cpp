/*
 * Turns the reason a generation failed into the one line the status shows, working in the
 * failure's detail or, for an answer that grew too large, the byte limit the caller passes.
 */
#include "codegen/generation.hpp"

namespace oak {

std::string failure_status(const GenerationFailure& failure, std::size_t max_answer_bytes) {
  // Each use wraps this in std::string, because std::string has no operator+ for a string_view
  // before C++26.
  constexpr std::string_view kUnchanged = "; src/main.rs was left unchanged";
  using Kind = GenerationFailure::Kind;
  switch (failure.kind) {
    case Kind::no_reply: return "❌ Model server request failed: " + failure.detail;
    case Kind::http_status: return "❌ Model server answered " + failure.detail;
    case Kind::cut_off: return "❌ The answer was cut off (" + failure.detail + ")" + std::string(kUnchanged);
    case Kind::server_error:
      return "❌ The model server reported an error: " + failure.detail + std::string(kUnchanged);
    case Kind::too_large:
      return "❌ The answer grew beyond max_answer_bytes (" + std::to_string(max_answer_bytes) +
             " bytes) and was stopped" + std::string(kUnchanged);
    case Kind::too_slow:
      return "❌ The answer took longer than max_generation_seconds (" + failure.detail + ") and was stopped" +
             std::string(kUnchanged);
    case Kind::redirected:
      return "❌ The model server redirected to " + failure.detail + "; set model_server_url to the new address";
    case Kind::stopped: return "⏹ Generation stopped.";
    case Kind::model_missing: return "❌ " + failure.detail;
  }
  // Reached only if `kind` holds a value outside its enumerators, since every case above returns.
  return "❌ " + failure.detail;
}

}  // namespace oak
