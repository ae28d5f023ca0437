#include "session.hpp"

#include <asio/buffer.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "demo_answers.hpp"
#include "stream_body.hpp"

namespace oak::model_server {
namespace {

using asio::use_awaitable;

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 16 * 1024 * 1024;

struct Request {
  std::string method;
  std::string target;
  std::string body;
};

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Content-Length of a request head, 0 when absent.
std::size_t content_length(std::string_view head) {
  const std::string lowered = lower_ascii(std::string(head));
  const std::string_view key = "\r\ncontent-length:";
  const std::size_t at = lowered.find(key);
  if (at == std::string::npos) return 0;
  std::size_t i = at + key.size();
  while (i < head.size() && head[i] == ' ') ++i;
  std::size_t length = 0;
  std::from_chars(head.data() + i, head.data() + head.size(), length);
  return length;
}

asio::awaitable<std::optional<Request>> read_request(asio::ip::tcp::socket& socket) {
  std::string buffer;
  const std::size_t head_size =
      co_await asio::async_read_until(socket, asio::dynamic_buffer(buffer, kMaxHead), "\r\n\r\n", use_awaitable);
  const std::string_view head(buffer.data(), head_size);
  const std::size_t line_end = head.find("\r\n");
  const std::string_view line = head.substr(0, line_end);
  const std::size_t first_blank = line.find(' ');
  const std::size_t second_blank = line.find(' ', first_blank + 1);
  if (first_blank == std::string_view::npos || second_blank == std::string_view::npos) co_return std::nullopt;

  Request request;
  request.method = std::string(line.substr(0, first_blank));
  request.target = std::string(line.substr(first_blank + 1, second_blank - first_blank - 1));
  const std::size_t length = content_length(head);
  if (length > kMaxBody) co_return std::nullopt;
  request.body = buffer.substr(head_size);
  if (request.body.size() < length) {
    std::string rest(length - request.body.size(), '\0');
    co_await asio::async_read(socket, asio::buffer(rest), use_awaitable);
    request.body += rest;
  }
  request.body.resize(length);
  co_return request;
}

std::string reason_phrase(unsigned status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

std::string reply_head(unsigned status, std::string_view content_type, std::size_t length) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) +
         "\r\nContent-Type: " + std::string(content_type) + "\r\nContent-Length: " + std::to_string(length) +
         "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
}

asio::awaitable<void> send_whole(asio::ip::tcp::socket& socket, unsigned status, std::string_view content_type,
                                 std::string_view body) {
  const std::string reply = reply_head(status, content_type, body.size()) + std::string(body);
  co_await asio::async_write(socket, asio::buffer(reply), use_awaitable);
}

// Keeps the connection open, unanswered, until the client goes away.
asio::awaitable<void> hold_open(asio::ip::tcp::socket& socket) {
  char sink[512];
  for (;;) co_await socket.async_read_some(asio::buffer(sink), use_awaitable);
}

void record_prompt(const ServerState& state, const std::string& prompt) {
  if (!state.options.record_file) return;
  std::ofstream out(*state.options.record_file, std::ios::app | std::ios::binary);
  out << nlohmann::json{{"prompt", prompt}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
      << '\n';
}

asio::awaitable<void> answer_prompt(asio::ip::tcp::socket& socket, ServerState& state, const Request& request) {
  const auto body = nlohmann::json::parse(request.body, nullptr, /*allow_exceptions=*/false);
  if (!body.is_object() || !body.contains("prompt") || !body["prompt"].is_string()) {
    co_await send_whole(socket, 400, "text/plain", "expected {\"prompt\": \"...\"}\n");
    co_return;
  }
  state.last_prompt = body["prompt"].get<std::string>();
  record_prompt(state, state.last_prompt);
  if (state.options.never_answer) co_await hold_open(socket);
  co_await send_whole(socket, state.options.status, "application/json", "{\"status\":\"ok\"}");
}

asio::awaitable<void> stream_answer(asio::ip::tcp::socket& socket, const ServerState& state) {
  const Options& options = state.options;
  if (options.status != 200) {
    co_await send_whole(socket, options.status, "text/plain",
                        "error " + std::to_string(options.status) + " from the example model server\n");
    co_return;
  }
  const std::string answer = state.fixed_answer ? *state.fixed_answer : demo_answer(state.last_prompt);
  const std::vector<std::string> lines = stream_lines(answer, options.piece_size);
  std::size_t length = 0;
  for (const auto& line : lines) length += line.size();

  const std::string head = reply_head(200, "text/event-stream", length);
  co_await asio::async_write(socket, asio::buffer(head), use_awaitable);
  // Content-Length promises the whole body, so stopping halfway is a broken
  // transfer for the client, not a short answer.
  const std::size_t count = options.close_mid_body ? lines.size() / 2 : lines.size();
  asio::steady_timer timer(socket.get_executor());
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && options.piece_delay_ms > 0) {
      timer.expires_after(std::chrono::milliseconds(options.piece_delay_ms));
      co_await timer.async_wait(use_awaitable);
    }
    co_await asio::async_write(socket, asio::buffer(lines[i]), use_awaitable);
  }
}

}  // namespace

asio::awaitable<void> serve_connection(asio::ip::tcp::socket socket, ServerState& state) {
  try {
    const std::optional<Request> request = co_await read_request(socket);
    if (!request) co_return;
    if (state.options.verbose) std::cerr << request->method << ' ' << request->target << std::endl;
    if (request->method == "POST" && request->target == "/prompt") {
      co_await answer_prompt(socket, state, *request);
    } else if (request->method == "GET" && request->target == "/prompt-stream") {
      if (state.options.never_answer) co_await hold_open(socket);
      co_await stream_answer(socket, state);
    } else {
      co_await send_whole(socket, 404, "text/plain", "not found\n");
    }
    asio::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  } catch (const std::exception& e) {
    // A client that goes away early is normal (the prompt reply is not read).
    if (state.options.verbose) std::cerr << "connection ended: " << e.what() << std::endl;
  }
}

}  // namespace oak::model_server
