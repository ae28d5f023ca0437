/*
 * Plays the server side of an exchange in two requests: one connection posts a prompt, another
 * fetches the answer as a stream. The two meet only in ServerState, where answer_prompt leaves the
 * text and stream_answer picks it up. A later prompt therefore replaces an earlier one, and a
 * stream fetched before any prompt answers the empty string. Options can turn either step into an
 * error status or silence, and the stream into a cut or stalled one.
 */
#include "oakbench_protocol.hpp"

#include <asio/buffer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <nlohmann/json.hpp>

#include "http_reply.hpp"
#include "request_log.hpp"
#include "stream_body.hpp"

namespace oak::model_server {
namespace {

using asio::use_awaitable;

std::string error_text(unsigned status) {
  return "error " + std::to_string(status) + " from the example model server\n";
}

asio::awaitable<void> answer_prompt(asio::ip::tcp::socket& socket, ServerState& state, const Request& request) {
  // With exceptions off, bad JSON parses to a discarded value, which is not an object, so it gets
  // the same 400 as a missing or non-string prompt.
  const auto body = nlohmann::json::parse(request.body, nullptr, /*allow_exceptions=*/false);
  if (!body.is_object() || !body.contains("prompt") || !body["prompt"].is_string()) {
    co_await send_whole(socket, 400, "text/plain", "expected {\"prompt\": \"...\"}\n");
    co_return;
  }
  state.last_prompt = body["prompt"].get<std::string>();
  // Recorded before the options below take effect, so prompts that get an error or no answer are
  // logged too.
  record_request(state.options, request, state.last_prompt);
  if (state.options.never_answer) co_await hold_open(socket);
  if (state.options.status != 200) {
    co_await send_whole(socket, state.options.status, "text/plain", error_text(state.options.status));
    co_return;
  }
  if (!state.options.needs_prompt_connection) {
    co_await send_whole(socket, 200, "application/json", "{\"status\":\"ok\"}");
    co_return;
  }
  // Like a server that stops generating when the client drops the prompt
  // request: the stream runs only while this connection stays open.
  state.prompt_connection_open = true;
  // An exception from the send or the hold clears the flag before it travels on to
  // serve_connection, so a stream running on another connection stops at its next check.
  try {
    co_await send_whole(socket, 200, "application/json", "{\"status\":\"ok\"}");
    co_await hold_open(socket);
  } catch (...) {
    state.prompt_connection_open = false;
    throw;
  }
}

asio::awaitable<void> send_line(asio::ip::tcp::socket& socket, const Options& options, std::string_view line) {
  if (!options.split_writes) {
    co_await asio::async_write(socket, asio::buffer(line), use_awaitable);
    co_return;
  }
  // A line of 11 bytes goes out as 5 bytes and then 6.
  const std::size_t half = line.size() / 2;
  co_await asio::async_write(socket, asio::buffer(line.substr(0, half)), use_awaitable);
  co_await pause_ms(options.piece_delay_ms > 0 ? options.piece_delay_ms : 5);
  co_await asio::async_write(socket, asio::buffer(line.substr(half)), use_awaitable);
}

asio::awaitable<void> stream_answer(asio::ip::tcp::socket& socket, const ServerState& state) {
  const Options& options = state.options;
  if (options.status != 200) {
    co_await send_whole(socket, options.status, "text/plain", error_text(options.status));
    co_return;
  }
  std::vector<std::string> lines = stream_lines(answer_for(state, state.last_prompt), options.piece_size);
  // Dropped before the lengths are summed, so Content-Length fits the shorter body.
  if (options.omit_end) lines.pop_back();
  std::size_t length = 0;
  for (const auto& line : lines) length += line.size();

  const std::string head = reply_head(200, "text/event-stream", length);
  co_await asio::async_write(socket, asio::buffer(head), use_awaitable);
  // Content-Length promises the whole body, so stopping halfway is a broken
  // transfer for the client, not a short answer.
  const bool cut = options.close_mid_body || options.stall_mid_body;
  // Of 7 lines a cut sends 3, while length still counts all 7.
  const std::size_t count = cut ? lines.size() / 2 : lines.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && options.piece_delay_ms > 0) co_await pause_ms(options.piece_delay_ms);
    // Checked after the pause, because the prompt's connection may have closed while this
    // coroutine was suspended.
    if (options.needs_prompt_connection && !state.prompt_connection_open) co_return;  // generation dropped
    co_await send_line(socket, options, lines[i]);
  }
  if (options.stall_mid_body) co_await hold_open(socket);
}

}  // namespace

asio::awaitable<void> serve_oakbench(asio::ip::tcp::socket& socket, ServerState& state, const Request& request) {
  if (request.method == "POST" && request.target == "/prompt") {
    co_await answer_prompt(socket, state, request);
  } else if (request.method == "GET" && request.target == "/prompt-stream") {
    if (state.options.never_answer) co_await hold_open(socket);
    co_await stream_answer(socket, state);
  } else {
    co_await send_whole(socket, 404, "text/plain", "not found\n");
  }
}

}  // namespace oak::model_server
