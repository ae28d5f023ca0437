#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <string>
#include <utility>
#include <vector>

#include "chat_request.hpp"
#include "chat_stream.hpp"
#include "http_request.hpp"
#include "server_state.hpp"

namespace oak::model_server {

// How a chat protocol words its replies.
struct ChatDialect {
  // Status and JSON body for a request that cannot be answered.
  std::pair<unsigned, std::string> (*problem)(ChatProblem problem, const std::string& model);
  // The JSON body that goes with --status.
  std::string (*status_body)(unsigned status);
  // The streamed answer, its pieces already cut; finish_reason is "stop" or
  // "length".
  ChatStream (*stream)(const std::string& model, const std::vector<std::string>& pieces,
                       std::string_view finish_reason);
};

// Answers one chat request (openai or ollama): records it, then replies as
// the options say: never, with --status, with the request's problem, or with
// the streamed answer to its last user message.
asio::awaitable<void> serve_chat(asio::ip::tcp::socket& socket, const ServerState& state, const Request& request,
                                 const ChatDialect& dialect);

}  // namespace oak::model_server
