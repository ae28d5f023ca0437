/*
 * Serves one request per connection: reads it, passes it to the handler of the configured protocol
 * and shuts the socket down. The coroutine owns both socket and request, so the references given
 * to the handlers stay valid while they are suspended.
 */
#include "session.hpp"

#include <iostream>

#include "http_request.hpp"
#include "oakbench_protocol.hpp"
#include "ollama_protocol.hpp"
#include "openai_protocol.hpp"

namespace oak::model_server {

asio::awaitable<void> serve_connection(asio::ip::tcp::socket socket, ServerState& state) {
  try {
    const std::optional<Request> request = co_await read_request(socket);
    // A request that cannot be read gets no reply; the socket closes as the coroutine ends.
    if (!request) co_return;
    if (state.options.verbose) std::cerr << request->method << ' ' << request->target << std::endl;
    switch (state.options.protocol) {
      case Protocol::Oakbench: co_await serve_oakbench(socket, state, *request); break;
      case Protocol::OpenAi: co_await serve_openai(socket, state, *request); break;
      case Protocol::Ollama: co_await serve_ollama(socket, state, *request); break;
    }
    asio::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  } catch (const std::exception& e) {
    // A client that goes away early is normal (the prompt reply is not read).
    if (state.options.verbose) std::cerr << "connection ended: " << e.what() << std::endl;
  }
}

}  // namespace oak::model_server
