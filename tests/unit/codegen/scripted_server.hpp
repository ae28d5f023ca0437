#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace oak::testing {

// A loopback server that answers every request with the bytes a script
// gives, for what the example model server cannot send: a reset after a
// whole answer, a redirect, a huge header, an echoed request header.
class ScriptedServer {
 public:
  struct Reply {
    std::string bytes;
    bool reset = false;  // end with a reset (RST) rather than a close (FIN)
  };
  // Called with the request's head and body as they arrived.
  using Script = std::function<Reply(const std::string& request)>;

  explicit ScriptedServer(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 8);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    runner_ = std::thread([this] { serve(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    runner_.join();
    ::close(listener_);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void serve() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      answer(connection);
    }
  }

  void answer(int connection) {
    std::string request;
    char buffer[4096];
    // The head, then as much body as Content-Length says.
    for (;;) {
      const std::size_t head_end = request.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        std::size_t length = 0;
        const std::size_t field = request.find("Content-Length: ");
        if (field != std::string::npos && field < head_end) length = std::stoul(request.substr(field + 16));
        if (request.size() >= head_end + 4 + length) break;
      }
      pollfd readable{connection, POLLIN, 0};
      if (stop_ || ::poll(&readable, 1, 50) < 0) break;
      if (!(readable.revents & POLLIN)) continue;
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    const Reply reply = script_(request);
    for (std::size_t sent = 0; sent < reply.bytes.size();) {
      const ssize_t n = ::send(connection, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    if (reply.reset) {
      // Give the client time to read what was sent: a reset drops data still
      // unread on its side.
      pollfd closed{connection, POLLIN, 0};
      ::poll(&closed, 1, 300);
      const linger abort{1, 0};
      ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(connection);
  }

  Script script_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread runner_;
};

// A reply of `status` with `body` sent in one chunk, its chunked body left
// unended when `ended` is false.
inline std::string chunked_reply(const std::string& status, const std::string& body, bool ended = true) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx", body.size());
  return "HTTP/1.1 " + status + "\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n" + size +
         "\r\n" + body + "\r\n" + (ended ? "0\r\n\r\n" : "");
}

}  // namespace oak::testing
