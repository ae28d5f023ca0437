#pragma once

// Two pseudo-terminals joined by socat, each end reached through a link in a
// folder: what one end is written, the other reads. Header-only, so that the
// benchmarks (which link only the program's libraries) use it too.

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/process_session.hpp"

namespace oak::testing {

// Reads from `fd` until `count` bytes came or `quiet` passes without any.
inline std::string read_bytes(int fd, std::size_t count, std::chrono::milliseconds quiet = std::chrono::seconds(2)) {
  std::string out;
  char buf[4096];
  while (out.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

class SocatPair {
 public:
  // Links `a` and `b` in `folder`; start() makes them.
  explicit SocatPair(const std::filesystem::path& folder) : a_(folder / "a"), b_(folder / "b") {}
  ~SocatPair() { stop(); }

  const std::filesystem::path& a() const { return a_; }
  const std::filesystem::path& b() const { return b_; }

  // Starts socat and waits until both links are there; false (with socat's
  // words in `why`) when it does not come up.
  bool start(std::string& why) {
    ProcessCommand command;
    command.program = "socat";
    command.args = {"pty,raw,echo=0,link=" + a_.string(), "pty,raw,echo=0,link=" + b_.string()};
    auto session = ProcessSession::start(command, {});
    if (!session) {
      why = "socat: " + session.error().message + " (install it: apt install socat)";
      return false;
    }
    session_.emplace(std::move(*session));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      struct stat st{};
      if (::stat(a_.c_str(), &st) == 0 && ::stat(b_.c_str(), &st) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    why = "socat made no pseudo-terminals";
    return false;
  }

  // Ends socat: both terminals go away and their links are removed.
  void stop() {
    if (!session_) return;
    session_->stop(std::chrono::milliseconds(500));
    session_->wait();
    session_.reset();
    // socat removes its links as it ends; a killed one may leave them.
    std::error_code ec;
    std::filesystem::remove(a_, ec);
    std::filesystem::remove(b_, ec);
  }

 private:
  std::filesystem::path a_, b_;
  std::optional<ProcessSession> session_;
};

}  // namespace oak::testing
