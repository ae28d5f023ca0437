/*
 * Answers chat requests with newline-delimited JSON and lists the models. The exchange itself is
 * left to serve_chat; the functions here supply the wording, that is, how a problem, a forced
 * status and a streamed answer look in this protocol, and kDialect bundles them. Replies are built
 * as ordered JSON, so keys appear in the order they are written here.
 */
#include "ollama_protocol.hpp"

#include <nlohmann/json.hpp>

#include "chat_exchange.hpp"
#include "http_reply.hpp"

namespace oak::model_server {
namespace {

using Json = nlohmann::ordered_json;

// A fixed time keeps replies the same from run to run.
constexpr std::string_view kCreatedAt = "2026-01-01T00:00:00Z";

// An indent of -1 prints no line breaks, and those inside strings are escaped, which keeps one
// object to one line. Invalid UTF-8 becomes U+FFFD instead of making dump throw.
std::string text_of(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string line(const Json& json) { return text_of(json) + "\n"; }

std::string error_body(const std::string& message) { return text_of(Json{{"error", message}}); }

std::pair<unsigned, std::string> problem(ChatProblem what, const std::string& model) {
  if (what == ChatProblem::NotChat) return {400, error_body("the request body must be JSON with a \"messages\" array")};
  // Reached for a missing model as well as an unknown one, since only NotChat is told apart.
  return {404, error_body("model \"" + model + "\" not found, try pulling it first")};
}

std::string status_body(unsigned status) {
  return error_body("error " + std::to_string(status) + " from the example model server");
}

Json message(const std::string& model, std::string_view content, bool done) {
  return Json{{"model", model},
              {"created_at", kCreatedAt},
              {"message", {{"role", "assistant"}, {"content", content}}},
              {"done", done}};
}

ChatStream stream(const std::string& model, const std::vector<std::string>& pieces, std::string_view finish_reason) {
  ChatStream out;
  out.content_type = "application/x-ndjson";
  for (const std::string& piece : pieces) out.pieces.push_back(line(message(model, piece, false)));
  // Two pieces thus give three lines: two with "done" false, then this one with empty content,
  // "done" true and the reason.
  Json last = message(model, "", true);
  last["done_reason"] = finish_reason;
  out.ending.push_back(line(last));
  out.error = line(Json{{"error", "the example model server failed mid-stream"}});
  out.filler = "\n";
  return out;
}

constexpr ChatDialect kDialect{problem, status_body, stream};

std::string model_list(const std::vector<std::string>& models) {
  // Starts as an array so that an empty list would print as [] and not as null.
  Json list = Json::array();
  for (const std::string& name : models) list.push_back({{"name", name}, {"model", name}, {"size", 0}});
  return text_of(Json{{"models", std::move(list)}});
}

}  // namespace

asio::awaitable<void> serve_ollama(asio::ip::tcp::socket& socket, const ServerState& state, const Request& request) {
  if (request.method == "POST" && request.target == "/api/chat") {
    co_await serve_chat(socket, state, request, kDialect);
  } else if (request.method == "GET" && request.target == "/api/tags") {
    co_await send_whole(socket, 200, "application/json", model_list(state.options.models));
  } else {
    co_await send_whole(socket, 404, "application/json", error_body("no such endpoint"));
  }
}

}  // namespace oak::model_server
