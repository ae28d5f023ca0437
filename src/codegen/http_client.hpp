#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace oak {

struct HttpLimits {
  // Zero or less leaves the library's own default.
  double connect_timeout_seconds = 10;
  // A transfer that moves no byte for this long fails; zero or less: never.
  double idle_timeout_seconds = 120;
  // Checked while a transfer waits; once set, the transfer gives up.
  std::shared_ptr<const std::atomic<bool>> abort;
};

// One HTTP/1.1 client for the requests of one task: both requests go through
// the same handle. Errors carry the transfer library's own description.
class HttpClient {
 public:
  explicit HttpClient(HttpLimits limits);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // POSTs `body` and returns as soon as the reply's status line and headers
  // have arrived; the reply's status and body are not looked at.
  Status post_for_head(const std::string& url, std::string_view content_type, std::string_view body);

  // GETs `url` and hands every piece of the reply body to `on_piece` as it
  // arrives. Fails only when no reply head arrived: a body that breaks off
  // ends like a complete one.
  Status get_stream(const std::string& url, const std::function<void(std::string_view)>& on_piece);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  HttpLimits limits_;
};

}  // namespace oak
