#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/answer_stream.hpp"
#include "codegen/model_backend.hpp"
#include "util/result.hpp"

namespace oak {

// What the chat protocols share: one POST that streams the answer, the
// conversation and the current program sent as messages, a named model
// that the server lists, error bodies in JSON.
class ChatBackend : public ModelBackend {
 public:
  explicit ChatBackend(ServerAccess access) : access_(std::move(access)) {}

  bool takes_context() const override { return true; }
  GenerationResult generate(HttpSession& http, const GenerationRequest& request, const AnswerSink& sink,
                            std::size_t max_answer_bytes) const override;
  Result<std::vector<std::string>> list_models(HttpSession& http) const override;

 protected:
  virtual std::string chat_path() const = 0;
  virtual std::string models_path() const = 0;
  virtual nlohmann::json request_body(const GenerationRequest& request) const = 0;
  virtual std::unique_ptr<LineDecoder> make_decoder() const = 0;
  virtual std::vector<std::string> model_names(const nlohmann::json& listing) const = 0;

 private:
  GenerationResult generate_unmasked(HttpSession& http, const GenerationRequest& request, const AnswerSink& sink,
                                     std::size_t max_answer_bytes) const;
  Result<std::vector<std::string>> list_models_unmasked(HttpSession& http) const;
  std::vector<std::string> headers() const;
  GenerationFailure explain_model_trouble(HttpSession& http, const GenerationRequest& request,
                                          GenerationFailure failure) const;

  ServerAccess access_;
};

// The chat messages of a request: the system prompt, the earlier turns, and
// the prompt, preceded by the current program when there is one.
nlohmann::json chat_messages(const GenerationRequest& request);

// The models a server offers as a status names them: at most ten, then how
// many more ("a, b, … j and 69,990 more").
std::string model_names_text(const std::vector<std::string>& names);

// How deep a server's JSON may nest: the parser's cost grows far beyond a
// text's size with its depth, and no chunk, error or listing needs more.
inline constexpr std::size_t kMaxJsonDepth = 64;

// Follows the nesting of JSON text given in pieces, brackets inside strings
// aside, so a text too deep is known before it is whole.
class JsonDepthScan {
 public:
  // False once the text so far nests deeper than kMaxJsonDepth.
  bool feed(std::string_view text);

 private:
  std::size_t depth_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
};

// JSON from a server, parsed only when it nests at most kMaxJsonDepth deep.
// The error says what it is not: "not JSON", "nested deeper than 64 levels".
Result<nlohmann::json> parse_server_json(std::string_view text);
std::string too_deep_text();  // "nested deeper than 64 levels"

// An answer the model ended for `reason` (a finish or done reason other
// than "stop"): cut off, saying why.
GenerationFailure stopped_early_failure(std::string_view field, const std::string& reason);

// `text` with every occurrence of `secret` masked; unchanged when it is empty.
std::string mask_secret(std::string text, std::string_view secret);

// The message of a JSON error body: {"error": {"message": …}}, {"error": …}
// or {"message": …}.
std::optional<std::string> json_error_message(std::string_view body);
std::optional<std::string> json_error_message(const nlohmann::json& value);

}  // namespace oak
