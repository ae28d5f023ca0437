#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "http_request.hpp"
#include "server_state.hpp"

namespace oak::model_server {

// OpenAI-compatible chat completions: POST /v1/chat/completions streams
// "chat.completion.chunk" objects as server-sent events ending with
// "data: [DONE]"; GET /v1/models lists the server's models.
asio::awaitable<void> serve_openai(asio::ip::tcp::socket& socket, const ServerState& state, const Request& request);

}  // namespace oak::model_server
