#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "http_request.hpp"
#include "server_state.hpp"

namespace oak::model_server {

// POST /prompt takes {"prompt": ...}; GET /prompt-stream then streams the
// answer to it as "data:" lines (see stream_body.hpp) under Content-Length.
asio::awaitable<void> serve_oakbench(asio::ip::tcp::socket& socket, ServerState& state, const Request& request);

}  // namespace oak::model_server
