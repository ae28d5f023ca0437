#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oak::model_server {

struct Request {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  // The value of header `lower_case_name`, if the request has it.
  std::optional<std::string> header(std::string_view lower_case_name) const;
};

// Reads one request with its body (as long as Content-Length says); none when
// the request line cannot be read or the body is too large.
asio::awaitable<std::optional<Request>> read_request(asio::ip::tcp::socket& socket);

}  // namespace oak::model_server
