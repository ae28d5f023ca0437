#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "util/result.hpp"

namespace oak {

struct HttpLimits {
  // Zero or less leaves the library's own default.
  double connect_timeout_seconds = 10;
  // A reply that moves no byte for this long fails; zero or less: never.
  double idle_timeout_seconds = 120;
  // Asked every few tens of milliseconds while a call waits; true makes it
  // give up.
  std::function<bool()> stop_requested;
  // Every call fails once the session is this old, however steadily bytes
  // arrive; zero or less: never.
  double deadline_seconds = 0;
};

// Why a call of the session failed, in Error::code; the message is for people.
enum class HttpErrc {
  transport = 1,  // refused, reset, unknown host, broken body, ...
  idle,           // nothing arrived for the idle time-out
  stopped,        // the stop flag was set
  refused_piece,  // the body's reader asked to stop
  deadline,       // the session outlived its deadline
};
const std::error_category& http_category();
std::error_code make_error_code(HttpErrc e);

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // sent with POST
};

// A reply whose head has arrived; its body is read with read_body() or left
// unread.
struct HttpReply {
  long status = 0;
  std::string reason;  // "Internal Server Error"; may be empty
  std::string location;  // the Location header of a redirect; may be empty
  std::size_t id = 0;  // the session's own reference
};

// The HTTP exchanges of one task, driven together: a reply left unread keeps
// its connection open, untouched, while later exchanges run, until the
// session ends. Errors carry the transfer library's own description.
class HttpSession {
 public:
  explicit HttpSession(HttpLimits limits);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // Sends `request` and waits for its reply's status line and headers.
  Result<HttpReply> open(HttpRequest request);

  // Hands the reply's body to `on_piece` piece by piece as it arrives, up to
  // its end. `on_piece` returns false to stop reading (HttpErrc::refused_piece).
  Status read_body(const HttpReply& reply, const std::function<bool(std::string_view)>& on_piece);

  // The whole body, at most `max_bytes` of it (more is cut off silently).
  Result<std::string> read_body_text(const HttpReply& reply, std::size_t max_bytes);

 private:
  struct Exchange;
  struct Multi;
  Status drive(Exchange& exchange, const std::function<bool()>& done);

  HttpLimits limits_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::unique_ptr<Multi> multi_;
  std::vector<std::unique_ptr<Exchange>> exchanges_;
};

}  // namespace oak

template <>
struct std::is_error_code_enum<oak::HttpErrc> : std::true_type {};
