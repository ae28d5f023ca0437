/*
 * Answers chat requests with server-sent events and lists the models. serve_chat runs the exchange
 * and is handed kDialect for the texts of problems, forced statuses and the stream. A stream is
 * prepared whole, as strings: an opening chunk with the role, one chunk per piece, then the
 * finishing chunk and the end marker, with the error and filler texts alongside. JSON passes
 * through text_of on its way out, which replaces invalid UTF-8 instead of throwing.
 */
#include "openai_protocol.hpp"

#include <ctime>
#include <nlohmann/json.hpp>

#include "chat_exchange.hpp"
#include "http_reply.hpp"

namespace oak::model_server {
namespace {

using Json = nlohmann::ordered_json;

std::string text_of(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The blank line ends the event. One data line is enough because dump escapes the line breaks
// inside strings.
std::string event(const Json& json) { return "data: " + text_of(json) + "\n\n"; }

std::string error_body(std::string_view message, std::string_view type) {
  return text_of(Json{{"error", {{"message", message}, {"type", type}}}});
}

std::pair<unsigned, std::string> problem(ChatProblem what, const std::string& model) {
  switch (what) {
    case ChatProblem::NotChat:
      return {400, error_body("the request body must be JSON with a \"messages\" array", "invalid_request_error")};
    case ChatProblem::NoModel:
      return {400, text_of(Json{{"error",
                                 {{"message", "you must provide a model parameter"},
                                  {"type", "invalid_request_error"},
                                  {"code", nullptr}}}})};
    // Leaves the switch for the 404 below. With no default case, a compiler can warn when a new
    // ChatProblem is not handled.
    case ChatProblem::UnknownModel:
      break;
  }
  return {404, text_of(Json{{"error",
                             {{"message", "model '" + model + "' not found"},
                              {"type", "invalid_request_error"},
                              {"code", "model_not_found"}}}})};
}

std::string status_body(unsigned status) {
  return error_body("error " + std::to_string(status) + " from the example model server", "server_error");
}

// `delta` carries only what is new: the role, then text, then nothing. `finish_reason` is null
// until the finishing chunk, where it is a string such as "length".
Json chunk(const std::string& model, std::time_t created, Json delta, Json finish_reason) {
  return Json{{"id", "chatcmpl-demo"},
              {"object", "chat.completion.chunk"},
              {"created", static_cast<long long>(created)},
              {"model", model},
              {"choices", Json::array({Json{{"index", 0}, {"delta", std::move(delta)},
                                            {"finish_reason", std::move(finish_reason)}}})}};
}

ChatStream stream(const std::string& model, const std::vector<std::string>& pieces, std::string_view finish_reason) {
  // Read once, so all chunks of one answer carry the same time.
  const std::time_t created = std::time(nullptr);
  ChatStream out;
  out.content_type = "text/event-stream";
  out.opening.push_back(event(chunk(model, created, {{"role", "assistant"}, {"content", ""}}, nullptr)));
  for (const std::string& piece : pieces) out.pieces.push_back(event(chunk(model, created, {{"content", piece}}, nullptr)));
  // Json::object() prints the empty delta as {}, where a default Json would print null.
  out.ending.push_back(event(chunk(model, created, Json::object(), finish_reason)));
  // Not JSON, so it does not go through event().
  out.ending.emplace_back("data: [DONE]\n\n");
  out.error = "data: " + error_body("the example model server failed mid-stream", "server_error") + "\n\n";
  // A line that starts with a colon is a comment in server-sent events, and blank lines with no
  // data before them dispatch nothing, so a conforming client skips all of this.
  out.filler = ": keep-alive\n\n\n";
  return out;
}

constexpr ChatDialect kDialect{problem, status_body, stream};

std::string model_list(const std::vector<std::string>& models) {
  Json data = Json::array();
  for (const std::string& name : models) data.push_back({{"id", name}, {"object", "model"}, {"owned_by", "oakbench"}});
  return text_of(Json{{"object", "list"}, {"data", std::move(data)}});
}

}  // namespace

asio::awaitable<void> serve_openai(asio::ip::tcp::socket& socket, const ServerState& state, const Request& request) {
  if (request.method == "POST" && request.target == "/v1/chat/completions") {
    co_await serve_chat(socket, state, request, kDialect);
  } else if (request.method == "GET" && request.target == "/v1/models") {
    co_await send_whole(socket, 200, "application/json", model_list(state.options.models));
  } else {
    co_await send_whole(socket, 404, "application/json", error_body("no such endpoint", "invalid_request_error"));
  }
}

}  // namespace oak::model_server
