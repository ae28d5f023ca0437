/*
 * Sends chat requests and model listings to a server as JSON over HTTP and turns what comes back
 * into answers, model names or readable failures. generate and list_models wrap their unmasked
 * counterparts and hide the API key in the failure text. A request without a model, or one
 * answered with 400 or 404, goes through explain_model_trouble, which asks for the listing to give
 * a better reason. Listings and error bodies are parsed by parse_server_json, which checks the
 * nesting depth first; a good reply is streamed through a decoder.
 */
#include "codegen/backends/chat_backend.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "util/text.hpp"

namespace oak {
namespace {

// A model listing is small; anything larger is not one.
constexpr std::size_t kMaxListing = 4 * 1024 * 1024;

// A status names this many models at most: a listing can hold thousands.
constexpr std::size_t kNamedModels = 10;

// 69990 as "69,990".
std::string count_text(std::size_t count) {
  std::string digits = std::to_string(count);
  // Works from the right, so the positions still to come do not shift: 1234567 becomes 1234,567
  // and then 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace

std::string model_names_text(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kNamedModels; ++i) text += (i == 0 ? "" : ", ") + utf8_lossy(names[i]);
  // Twelve names give the first ten and "and 2 more".
  if (names.size() > kNamedModels) text += " and " + count_text(names.size() - kNamedModels) + " more";
  return text;
}

// The order is the conversation's: system prompt, earlier turns as user and assistant pairs, then
// the new prompt. The current code goes only into that last message, ahead of the prompt.
nlohmann::json chat_messages(const GenerationRequest& request) {
  nlohmann::json messages = nlohmann::json::array();
  if (!request.system_prompt.empty())
    messages.push_back({{"role", "system"}, {"content", utf8_lossy(request.system_prompt)}});
  for (const ChatTurn& turn : request.conversation) {
    messages.push_back({{"role", "user"}, {"content", utf8_lossy(turn.prompt)}});
    messages.push_back({{"role", "assistant"}, {"content", utf8_lossy(turn.answer)}});
  }
  std::string content;
  if (request.current_code)
    content = "The current src/main.rs:\n```rust\n" + *request.current_code + "\n```\n\n";
  content += request.prompt;
  messages.push_back({{"role", "user"}, {"content", utf8_lossy(content)}});
  return messages;
}

// "error" takes precedence over a top-level "message". If it is neither a string nor an object
// with a string "message", it is written out as JSON, so {"error":{"code":5}} gives {"code":5}.
std::optional<std::string> json_error_message(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto error = value.find("error");
  if (error != value.end()) {
    if (error->is_string()) return error->get<std::string>();
    if (error->is_object()) {
      const auto message = error->find("message");
      if (message != error->end() && message->is_string()) return message->get<std::string>();
    }
    return error->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  const auto message = value.find("message");
  if (message != value.end() && message->is_string()) return message->get<std::string>();
  return std::nullopt;
}

std::optional<std::string> json_error_message(std::string_view body) {
  const auto parsed = parse_server_json(body);
  // Without a message here, status_failure falls back to the body's first line.
  if (!parsed) return std::nullopt;
  return json_error_message(*parsed);
}

// Depth and string state live in the members, so a text may be fed in pieces that split a string
// or an escape. Brackets inside strings do not count, and surplus closing ones leave the depth at
// zero. Whether brackets match in kind is left to the parser.
bool JsonDepthScan::feed(std::string_view text) {
  for (const char c : text) {
    // Tested before the character is read, so once the limit is passed no closing bracket can
    // bring the scan back under it.
    if (depth_ > kMaxJsonDepth) return false;
    if (in_string_) {
      // An escaped character is skipped whatever it is: in "a\"]" the inner quote does not end the
      // string, so the bracket stays uncounted.
      if (escaped_) escaped_ = false;
      else if (c == '\\') escaped_ = true;
      else if (c == '"') in_string_ = false;
    } else if (c == '"') {
      in_string_ = true;
    } else if (c == '[' || c == '{') {
      ++depth_;
    } else if ((c == ']' || c == '}') && depth_ > 0) {
      --depth_;
    }
  }
  return depth_ <= kMaxJsonDepth;
}

std::string too_deep_text() { return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"; }

Result<nlohmann::json> parse_server_json(std::string_view text) {
  // The parser's cost grows with depth far beyond the text's size: a cheap
  // scan finds the depth before the parser builds anything.
  if (!JsonDepthScan().feed(text)) return Error{too_deep_text()};
  // JSON text holds no raw NUL; the parser would stop at one and take what
  // came before it as the whole text.
  if (text.find('\0') != std::string_view::npos) return Error{"not JSON"};
  auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a syntax error comes back as a discarded value.
  if (parsed.is_discarded()) return Error{"not JSON"};
  return parsed;
}

GenerationFailure stopped_early_failure(std::string_view field, const std::string& reason) {
  if (reason == "length") return {GenerationFailure::Kind::cut_off, "the model hit its length limit"};
  return {GenerationFailure::Kind::cut_off,
          "the model stopped with " + std::string(field) + " " + quoted_text(reason, QuoteStyle::rust_debug)};
}

std::string mask_secret(std::string text, std::string_view secret) {
  // An empty secret would match at every position, and the loop would insert masks without end.
  if (secret.empty()) return text;
  constexpr std::string_view kMask = "••••";
  // The search resumes behind the mask just written, so the replacement itself is never searched.
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kMask.size()))
    text.replace(at, secret.size(), kMask);
  return text;
}

// Content-Type must stay first: list_models_unmasked drops the first entry for its GET.
std::vector<std::string> ChatBackend::headers() const {
  std::vector<std::string> headers{"Content-Type: application/json"};
  if (!access_.api_key.empty()) headers.push_back("Authorization: Bearer " + access_.api_key);
  return headers;
}

Result<std::vector<std::string>> ChatBackend::list_models(HttpSession& http) const {
  auto models = list_models_unmasked(http);
  // Only the message is rewritten; the error code is passed on unchanged.
  if (!models) return Error{mask_secret(models.error().message, access_.api_key), models.error().code};
  return models;
}

Result<std::vector<std::string>> ChatBackend::list_models_unmasked(HttpSession& http) const {
  std::vector<std::string> get_headers = headers();
  get_headers.erase(get_headers.begin());  // a GET has no content
  const auto reply = http.open({.method = "GET", .url = access_.base_url + models_path(), .headers = get_headers});
  if (!reply) return reply.error();
  if (is_redirect(*reply))
    return Error{"the model server redirected to " + redirect_failure(*reply).detail +
                 "; set model_server_url to the new address"};
  if (reply->status >= 400) {
    const GenerationFailure failure =
        status_failure(http, *reply, [](std::string_view body) { return json_error_message(body); });
    return Error{"the model server answered " + failure.detail};
  }
  const auto body = http.read_body_text(*reply, kMaxListing);
  if (!body) return body.error();
  const auto listing = parse_server_json(*body);
  if (!listing) return Error{"the model list from the server is " + listing.error().message};
  return model_names(*listing);
}

// Replaces the failure only when the listing explains it. If the listing fails or is empty, or the
// requested model is in it, the cause is unknown or lies elsewhere and the given failure is
// returned.
GenerationFailure ChatBackend::explain_model_trouble(HttpSession& http, const GenerationRequest& request,
                                                     GenerationFailure failure) const {
  const auto models = list_models(http);
  if (!models || models->empty()) return failure;
  if (request.model.empty())
    return {GenerationFailure::Kind::model_missing,
            "No model is set; the server offers: " + model_names_text(*models) +
                " (set `model` in settings.toml or pick one in the settings panel)"};
  if (std::find(models->begin(), models->end(), request.model) != models->end()) return failure;
  return {GenerationFailure::Kind::model_missing,
          "The model server has no model \"" + utf8_lossy(request.model) + "\"; it offers: " + model_names_text(*models)};
}

GenerationResult ChatBackend::generate(HttpSession& http, const GenerationRequest& request, const AnswerSink& sink,
                                       std::size_t max_answer_bytes) const {
  // A server may echo the request's key in what it says went wrong.
  GenerationResult result = generate_unmasked(http, request, sink, max_answer_bytes);
  // A result with a value is a failure; an empty one means the answer is whole and there is
  // nothing to mask.
  if (result) result->detail = mask_secret(std::move(result->detail), access_.api_key);
  return result;
}

GenerationResult ChatBackend::generate_unmasked(HttpSession& http, const GenerationRequest& request,
                                                const AnswerSink& sink, std::size_t max_answer_bytes) const {
  // Nothing is posted without a model; only the listing is fetched, to name the choices.
  if (request.model.empty()) {
    GenerationFailure failure{GenerationFailure::Kind::model_missing,
                              "No model is set (set `model` in settings.toml or pick one in the settings panel)"};
    return explain_model_trouble(http, request, std::move(failure));
  }
  const std::string body =
      request_body(request).dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
  const auto reply = http.open({.method = "POST", .url = access_.base_url + chat_path(), .headers = headers(),
                                .body = body});
  if (!reply) return request_failure(reply.error());
  if (is_redirect(*reply)) return redirect_failure(*reply);
  if (reply->status >= 400) {
    GenerationFailure failure =
        status_failure(http, *reply, [](std::string_view text) { return json_error_message(text); });
    // An unknown model is the commonest slip; say which ones there are.
    if (failure.kind == GenerationFailure::Kind::http_status && (reply->status == 400 || reply->status == 404))
      return explain_model_trouble(http, request, std::move(failure));
    return failure;
  }
  // Reached only once the redirect and error statuses are ruled out, so a failed call never
  // reports that streaming began.
  if (sink.on_streaming) sink.on_streaming();
  // Each answer gets its own decoder, since one may hold part of an unfinished event.
  const std::unique_ptr<LineDecoder> decoder = make_decoder();
  return stream_answer(http, *reply, *decoder, sink, max_answer_bytes);
}

}  // namespace oak
