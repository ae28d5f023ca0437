#include "chat_stream.hpp"

#include "http_reply.hpp"

namespace oak::model_server {
namespace {

// With --split-writes an event travels as two chunks cut in its middle, which
// for the JSON events lies inside the JSON text, so the client sees a piece
// of JSON that does not parse on its own.
asio::awaitable<void> send_event(asio::ip::tcp::socket& socket, const Options& options, std::string_view event) {
  if (!options.split_writes || event.size() < 2) {
    co_await send_chunk(socket, event);
    co_return;
  }
  const std::size_t half = event.size() / 2;
  co_await send_chunk(socket, event.substr(0, half));
  co_await pause_ms(options.piece_delay_ms > 0 ? options.piece_delay_ms : 5);
  co_await send_chunk(socket, event.substr(half));
}

}  // namespace

asio::awaitable<void> send_chat_stream(asio::ip::tcp::socket& socket, const Options& options,
                                       const ChatStream& stream) {
  std::vector<std::string_view> events(stream.opening.begin(), stream.opening.end());
  const bool cut = options.close_mid_body || options.stall_mid_body || options.error_mid_stream;
  // The same share of the answer as the oakbench stream sends before a cut.
  const std::size_t pieces = cut ? (stream.pieces.size() + 1) / 2 : stream.pieces.size();
  events.insert(events.end(), stream.pieces.begin(), stream.pieces.begin() + static_cast<std::ptrdiff_t>(pieces));
  if (options.error_mid_stream) {
    events.emplace_back(stream.error);
  } else if (!cut && !options.omit_end) {
    events.insert(events.end(), stream.ending.begin(), stream.ending.end());
  }

  co_await send_chunked_head(socket, stream.content_type);
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (options.keep_alive) co_await send_chunk(socket, stream.filler);
    if (i > 0 && options.piece_delay_ms > 0) co_await pause_ms(options.piece_delay_ms);
    co_await send_event(socket, options, events[i]);
  }
  // Without the last chunk the body is unfinished: a transport error for the
  // client rather than a short answer.
  if (options.stall_mid_body) {
    co_await hold_open(socket);
  } else if (!options.close_mid_body) {
    co_await send_last_chunk(socket);
  }
}

}  // namespace oak::model_server
