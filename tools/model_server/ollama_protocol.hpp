#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "http_request.hpp"
#include "server_state.hpp"

namespace oak::model_server {

// Ollama's own API: POST /api/chat streams one JSON object per line, the last
// with "done": true; GET /api/tags lists the server's models.
asio::awaitable<void> serve_ollama(asio::ip::tcp::socket& socket, const ServerState& state, const Request& request);

}  // namespace oak::model_server
