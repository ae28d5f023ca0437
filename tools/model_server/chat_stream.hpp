#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "options.hpp"

namespace oak::model_server {

// The events of one streamed chat reply, written by a protocol; each event
// goes out as one chunk of a chunked body.
struct ChatStream {
  std::string_view content_type;
  std::vector<std::string> opening;  // before the answer's pieces
  std::vector<std::string> pieces;   // one event per piece of the answer
  std::vector<std::string> ending;   // the protocol's end marker
  std::string error;                 // what --error-mid-stream sends
  std::string filler;                // what --keep-alive sends before every event
};

// Sends `stream` as a 200 reply, shaped by the fault options: --close-mid-body,
// --stall-mid-body and --error-mid-stream cut it after half of the pieces,
// --omit-end leaves out the ending, --keep-alive and --split-writes change how
// the events travel. The caller closes the connection afterwards.
asio::awaitable<void> send_chat_stream(asio::ip::tcp::socket& socket, const Options& options,
                                       const ChatStream& stream);

}  // namespace oak::model_server
