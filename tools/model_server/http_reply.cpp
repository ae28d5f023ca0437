/*
 * Writes HTTP/1.1 replies to a socket, either whole with a Content-Length or as a chunked body,
 * and offers two ways to wait. A chunked reply needs its calls in order: head, chunks, last chunk;
 * without the last one the client sees an unfinished body. Both heads announce that the connection
 * closes after the reply. Socket errors surface as exceptions, because use_awaitable throws them.
 */
#include "http_reply.hpp"

#include <asio/buffer.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <cstdio>

namespace oak::model_server {

using asio::use_awaitable;

std::string reason_phrase(unsigned status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Other codes get a neutral phrase; clients go by the number.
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
  // The buffer passed to async_write does not own its bytes, so the reply lives in the coroutine's
  // frame until the write is done.
  const std::string reply = reply_head(status, content_type, body.size()) + std::string(body);
  co_await asio::async_write(socket, asio::buffer(reply), use_awaitable);
}

asio::awaitable<void> send_chunked_head(asio::ip::tcp::socket& socket, std::string_view content_type) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(content_type) +
                           "\r\nTransfer-Encoding: chunked\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
  co_await asio::async_write(socket, asio::buffer(head), use_awaitable);
}

asio::awaitable<void> send_chunk(asio::ip::tcp::socket& socket, std::string_view data) {
  // A chunk of size 0 would end the body.
  if (data.empty()) co_return;
  char size[20];
  // The size is in hex and counts the data alone: 26 bytes go out as "1a", CRLF, the data, CRLF.
  const int n = std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  const std::string chunk = std::string(size, static_cast<std::size_t>(n)) + std::string(data) + "\r\n";
  co_await asio::async_write(socket, asio::buffer(chunk), use_awaitable);
}

asio::awaitable<void> send_last_chunk(asio::ip::tcp::socket& socket) {
  constexpr std::string_view last = "0\r\n\r\n";
  co_await asio::async_write(socket, asio::buffer(last), use_awaitable);
}

asio::awaitable<void> hold_open(asio::ip::tcp::socket& socket) {
  char sink[512];
  // What the client sends is read and dropped. The loop ends only by an exception, when the read
  // fails or the client closes, so a caller's code after hold_open does not run.
  for (;;) co_await socket.async_read_some(asio::buffer(sink), use_awaitable);
}

asio::awaitable<void> pause_ms(unsigned milliseconds) {
  // Waiting on the coroutine's own executor suspends this coroutine without blocking the thread.
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(std::chrono::milliseconds(milliseconds));
  co_await timer.async_wait(use_awaitable);
}

}  // namespace oak::model_server
