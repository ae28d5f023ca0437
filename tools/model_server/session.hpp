#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <optional>
#include <string>

#include "options.hpp"

namespace oak::model_server {

// What the connections of one server share. The server runs on one thread,
// so no lock is needed.
struct ServerState {
  Options options;
  std::optional<std::string> fixed_answer;  // from --answer-file
  std::string last_prompt;
};

// Serves one connection: one request, one reply, then the connection closes.
asio::awaitable<void> serve_connection(asio::ip::tcp::socket socket, ServerState& state);

}  // namespace oak::model_server
