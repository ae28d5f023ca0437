#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "server_state.hpp"

namespace oak::model_server {

// Serves one connection: one request, one reply in the protocol of the
// options, then the connection closes.
asio::awaitable<void> serve_connection(asio::ip::tcp::socket socket, ServerState& state);

}  // namespace oak::model_server
