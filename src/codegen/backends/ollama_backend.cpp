/*
 * Fits a line-by-line JSON chat protocol into ChatBackend. The backend supplies the paths, the
 * request body, the decoder and the reading of the model listing. The decoder keeps state across
 * lines: line() adds text and notes how the answer finished, and end() judges from those notes
 * once the stream is over.
 */
#include "codegen/backends/ollama_backend.hpp"

#include <nlohmann/json.hpp>

#include "codegen/backends/chat_backend.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

class OllamaBackend : public ChatBackend {
 public:
  using ChatBackend::ChatBackend;

 protected:
  std::string chat_path() const override { return "/api/chat"; }
  std::string models_path() const override { return "/api/tags"; }

  nlohmann::json request_body(const GenerationRequest& request) const override {
    nlohmann::json body = {{"model", request.model}, {"messages", chat_messages(request)}, {"stream", true}};
    // Unset, the body has no "options" at all and the choice is the server's.
    if (request.temperature) body["options"] = {{"temperature", *request.temperature}};
    return body;
  }

  std::unique_ptr<LineDecoder> make_decoder() const override { return std::make_unique<OllamaLineDecoder>(); }

  std::vector<std::string> model_names(const nlohmann::json& listing) const override {
    std::vector<std::string> names;
    // On a value that is no object find() gives end(), so a listing of another shape yields no
    // names instead of throwing.
    const auto models = listing.find("models");
    if (models == listing.end() || !models->is_array()) return names;
    for (const auto& model : *models)
      if (model.is_object() && model.contains("name") && model["name"].is_string())
        names.push_back(model["name"].get<std::string>());
    return names;
  }
};

}  // namespace

GenerationResult OllamaLineDecoder::line(std::string_view line, std::string& text) {
  if (done_ || trim_unicode_whitespace(line).empty()) return std::nullopt;
  const auto parsed = parse_server_json(line);
  // Valid JSON that is no object, such as 42, fails in the same words as text that does not parse.
  if (!parsed || !parsed->is_object()) {
    const std::string why = parsed ? std::string("not JSON") : parsed.error().message;
    return GenerationFailure{GenerationFailure::Kind::server_error, "a line was " + why};
  }
  const nlohmann::json& object = *parsed;
  // Checked before the content, so a line with both adds no text.
  if (object.contains("error"))
    return GenerationFailure{GenerationFailure::Kind::server_error, json_error_message(object).value_or("")};
  if (const auto message = object.find("message"); message != object.end() && message->is_object()) {
    const auto content = message->find("content");
    if (content != message->end() && content->is_string()) text += content->get_ref<const std::string&>();
  }
  // Looked at after the message, since one line may carry both the last text and "done".
  if (const auto done = object.find("done"); done != object.end() && *done == true) {
    done_ = true;
    // Servers older than done_reason send none: their done is whole.
    const auto reason = object.find("done_reason");
    if (reason != object.end() && !reason->is_null() && *reason != "stop")
      stopped_early_ = reason->is_string() ? reason->get<std::string>() : reason->dump();
  }
  return std::nullopt;
}

GenerationResult OllamaLineDecoder::end(std::string&) {
  // Asked first: a "done" line with the reason "length" sets done_ too, and would otherwise pass
  // as whole.
  if (stopped_early_) return stopped_early_failure("done_reason", *stopped_early_);
  if (!done_)
    return GenerationFailure{GenerationFailure::Kind::cut_off, "the stream ended without its \"done\" line"};
  return std::nullopt;
}

std::unique_ptr<ModelBackend> make_ollama_backend(ServerAccess access) {
  return std::make_unique<OllamaBackend>(std::move(access));
}

}  // namespace oak
