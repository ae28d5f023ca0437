#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <string>
#include <string_view>

namespace oak::model_server {

std::string reason_phrase(unsigned status);

// The head of a reply whose body has `length` bytes.
std::string reply_head(unsigned status, std::string_view content_type, std::size_t length);

// A whole reply: head and body in one write.
asio::awaitable<void> send_whole(asio::ip::tcp::socket& socket, unsigned status, std::string_view content_type,
                                 std::string_view body);

// A 200 reply with a chunked body: the head, then one chunk per call of
// send_chunk, then send_last_chunk ends the body.
asio::awaitable<void> send_chunked_head(asio::ip::tcp::socket& socket, std::string_view content_type);
asio::awaitable<void> send_chunk(asio::ip::tcp::socket& socket, std::string_view data);
asio::awaitable<void> send_last_chunk(asio::ip::tcp::socket& socket);

// Keeps the connection open, unanswered, until the client goes away.
asio::awaitable<void> hold_open(asio::ip::tcp::socket& socket);

asio::awaitable<void> pause_ms(unsigned milliseconds);

}  // namespace oak::model_server
