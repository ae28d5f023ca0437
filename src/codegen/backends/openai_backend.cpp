/*
 * Fits an event-stream chat protocol into ChatBackend. The decoder works in two stages: line()
 * gathers data lines into data_, and dispatch() parses them as one event when a blank line or the
 * end of the stream closes it. data_, depth_ and has_data_ describe the event being gathered and
 * are reset together, while done_ and stopped_early_ last for the whole stream and decide the
 * verdict in end().
 */
#include "codegen/backends/openai_backend.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "codegen/backends/chat_backend.hpp"

namespace oak {
namespace {

class OpenAiBackend : public ChatBackend {
 public:
  using ChatBackend::ChatBackend;

 protected:
  std::string chat_path() const override { return "/v1/chat/completions"; }
  std::string models_path() const override { return "/v1/models"; }

  nlohmann::json request_body(const GenerationRequest& request) const override {
    nlohmann::json body = {{"model", request.model}, {"messages", chat_messages(request)}, {"stream", true}};
    if (request.temperature) body["temperature"] = *request.temperature;
    return body;
  }

  std::unique_ptr<LineDecoder> make_decoder() const override { return std::make_unique<OpenAiLineDecoder>(); }

  std::vector<std::string> model_names(const nlohmann::json& listing) const override {
    std::vector<std::string> names;
    // find() gives end() on a value that is no object, so a listing of another shape yields no
    // names.
    const auto data = listing.find("data");
    if (data == listing.end() || !data->is_array()) return names;
    for (const auto& model : *data)
      if (model.is_object() && model.contains("id") && model["id"].is_string())
        names.push_back(model["id"].get<std::string>());
    return names;
  }
};

}  // namespace

GenerationResult OpenAiLineDecoder::line(std::string_view line, std::string& text) {
  if (done_) return std::nullopt;
  if (line.empty()) return dispatch(text);
  if (line.front() == ':') return std::nullopt;
  const std::size_t colon = line.find(':');
  // Without a colon the whole line is the field name, so a bare "data" counts as a data line with
  // an empty value.
  if (line.substr(0, colon) != "data") return std::nullopt;
  std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  if (value.starts_with(' ')) value.remove_prefix(1);
  // Refused as it arrives, an event too deep is never gathered.
  if ((has_data_ && !depth_.feed("\n")) || !depth_.feed(value))
    return GenerationFailure{GenerationFailure::Kind::server_error, "an event was " + too_deep_text()};
  // Counts the LF that will join the lines: 10 bytes held and 4 arriving need 15.
  const std::size_t needed = data_.size() + (has_data_ ? 1 : 0) + value.size();
  grow_within(data_, needed, max_pending_);
  if (has_data_) data_ += '\n';
  data_.append(value);
  // Kept apart from data_.empty(), because an empty data line also starts an event: "data:" and
  // then "data:x" gather "\nx".
  has_data_ = true;
  return std::nullopt;
}

GenerationResult OpenAiLineDecoder::dispatch(std::string& text) {
  // Blank lines in a row, or after comments alone, close no event.
  if (!has_data_) return std::nullopt;
  // Emptied before the parsing, so every way out below leaves the decoder ready for the next
  // event.
  const std::string data = std::exchange(data_, {});
  depth_ = {};
  has_data_ = false;
  if (data == "[DONE]") {
    done_ = true;
    return std::nullopt;
  }
  const auto parsed = parse_server_json(data);
  if (!parsed || !parsed->is_object()) {
    const std::string why = parsed ? std::string("not JSON") : parsed.error().message;
    return GenerationFailure{GenerationFailure::Kind::server_error, "an event was " + why};
  }
  const nlohmann::json& chunk = *parsed;
  if (chunk.contains("error"))
    return GenerationFailure{GenerationFailure::Kind::server_error, json_error_message(chunk).value_or("")};
  const auto choices = chunk.find("choices");
  // A chunk without a list of choices is no failure; it just adds nothing.
  if (choices == chunk.end() || !choices->is_array()) return std::nullopt;
  for (const nlohmann::json& choice : *choices) {
    if (!choice.is_object()) continue;
    // A server that ignores n=1 interleaves other choices; the first is the answer.
    if (const auto index = choice.find("index"); index != choice.end() && *index != 0) continue;
    if (const auto delta = choice.find("delta"); delta != choice.end() && delta->is_object()) {
      const auto content = delta->find("content");
      if (content != delta->end() && content->is_string()) text += content->get_ref<const std::string&>();
    }
    const auto reason = choice.find("finish_reason");
    // Only noted, as the stream goes on until "[DONE]"; a later reason does not replace the first.
    if (reason != choice.end() && !reason->is_null() && *reason != "stop" && !stopped_early_)
      stopped_early_ = reason->is_string() ? reason->get<std::string>() : reason->dump();
    // One choice per chunk is read, even if another with index 0 follows.
    break;
  }
  return std::nullopt;
}

// The dispatch must come before both checks because it can change their answer: a stream whose
// last line is "data: [DONE]", with no blank line after it, sets done_ only here.
GenerationResult OpenAiLineDecoder::end(std::string& text) {
  // A last event without its blank line still counts.
  if (auto failure = dispatch(text)) return failure;
  if (stopped_early_) return stopped_early_failure("finish_reason", *stopped_early_);
  if (!done_)
    return GenerationFailure{GenerationFailure::Kind::cut_off, "the stream ended without \"data: [DONE]\""};
  return std::nullopt;
}

std::unique_ptr<ModelBackend> make_openai_backend(ServerAccess access) {
  return std::make_unique<OpenAiBackend>(std::move(access));
}

}  // namespace oak
