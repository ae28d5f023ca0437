#include "chat_exchange.hpp"

#include "answer_pieces.hpp"
#include "http_reply.hpp"
#include "request_log.hpp"

namespace oak::model_server {

asio::awaitable<void> serve_chat(asio::ip::tcp::socket& socket, const ServerState& state, const Request& request,
                                 const ChatDialect& dialect) {
  const Options& options = state.options;
  const ChatRequest chat = read_chat_request(request.body, options.models);
  record_request(options, request, chat.prompt, &chat.body);
  if (options.never_answer) co_await hold_open(socket);
  // --status stands for a server that turns every request away (a wrong key,
  // a quota, an outage), so it comes before looking at the request.
  if (options.status != 200) {
    co_await send_whole(socket, options.status, "application/json", dialect.status_body(options.status));
    co_return;
  }
  if (chat.problem) {
    const auto [status, body] = dialect.problem(*chat.problem, chat.model);
    co_await send_whole(socket, status, "application/json", body);
    co_return;
  }
  const std::vector<std::string> pieces = answer_pieces(answer_for(state, chat.prompt), options.piece_size);
  const ChatStream stream = dialect.stream(chat.model, pieces, options.finish_length ? "length" : "stop");
  co_await send_chat_stream(socket, options, stream);
}

}  // namespace oak::model_server
