/*
 * Reads one HTTP request from a socket: first up to the blank line that ends the head, then as
 * many body bytes as Content-Length says. Header names are stored in lower case, which header()
 * relies on when it looks one up. A request line with fewer than two blanks or a body over the
 * limit yields nullopt; a head over its limit, or a connection that fails or closes too early,
 * ends in an exception instead.
 */
#include "http_request.hpp"

#include <asio/buffer.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <charconv>

namespace oak::model_server {
namespace {

using asio::use_awaitable;

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 16 * 1024 * 1024;

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The header lines after the request line; lines without a colon are skipped.
std::vector<std::pair<std::string, std::string>> header_fields(std::string_view lines) {
  std::vector<std::pair<std::string, std::string>> fields;
  while (!lines.empty()) {
    const std::size_t end = lines.find("\r\n");
    const std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // Only the first colon splits the line: "X-Time: 10:30" gives "x-time" and "10:30".
    fields.emplace_back(lower_ascii(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
  }
  return fields;
}

// Content-Length of a request, 0 when absent.
std::size_t content_length(const Request& request) {
  const auto text = request.header("content-length");
  std::size_t length = 0;
  // The length stays 0 when the value does not start with a number or the number does not fit.
  if (text) std::from_chars(text->data(), text->data() + text->size(), length);
  return length;
}

}  // namespace

std::optional<std::string> Request::header(std::string_view lower_case_name) const {
  // When a name occurs twice, the first value wins.
  for (const auto& [name, value] : headers)
    if (name == lower_case_name) return value;
  return std::nullopt;
}

asio::awaitable<std::optional<Request>> read_request(asio::ip::tcp::socket& socket) {
  std::string buffer;
  // The read may take in more than the head. head_size counts up to and including the blank line,
  // so whatever follows it in the buffer is the start of the body.
  const std::size_t head_size =
      co_await asio::async_read_until(socket, asio::dynamic_buffer(buffer, kMaxHead), "\r\n\r\n", use_awaitable);
  const std::string_view head(buffer.data(), head_size);
  const std::size_t line_end = head.find("\r\n");
  const std::string_view line = head.substr(0, line_end);
  const std::size_t first_blank = line.find(' ');
  // When the first blank is missing, npos + 1 wraps to 0 and this search finds none either, so one
  // check covers both.
  const std::size_t second_blank = line.find(' ', first_blank + 1);
  if (first_blank == std::string_view::npos || second_blank == std::string_view::npos) co_return std::nullopt;

  Request request;
  request.method = std::string(line.substr(0, first_blank));
  request.target = std::string(line.substr(first_blank + 1, second_blank - first_blank - 1));
  request.headers = header_fields(head.substr(line_end + 2));
  const std::size_t length = content_length(request);
  // Checked before `rest` is allocated at the size the client names.
  if (length > kMaxBody) co_return std::nullopt;
  request.body = buffer.substr(head_size);
  if (request.body.size() < length) {
    // Clients such as libcurl may hold back a large body until they hear
    // this, or else wait a second first.
    const auto expect = request.header("expect");
    if (expect && lower_ascii(*expect) == "100-continue") {
      constexpr std::string_view go_on = "HTTP/1.1 100 Continue\r\n\r\n";
      co_await asio::async_write(socket, asio::buffer(go_on), use_awaitable);
    }
    std::string rest(length - request.body.size(), '\0');
    co_await asio::async_read(socket, asio::buffer(rest), use_awaitable);
    request.body += rest;
  }
  // Bytes that came in beyond Content-Length are dropped; without that header the body is empty.
  request.body.resize(length);
  co_return request;
}

}  // namespace oak::model_server
