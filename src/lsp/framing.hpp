#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace oak::lsp {

// A message larger than this is skipped unread: no server has a reason to
// send one, and holding it would cost the window that much memory.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{64} << 20;

// `body` with its "Content-Length" header, ready for the server's input.
std::string frame(std::string_view body);

// Cuts a server's output stream into message bodies. It never throws and
// never stops: a bad header, a missing or unreadable length or a body over
// the limit is reported and the reader looks for the next header.
class FrameReader {
 public:
  using OnMessage = std::function<void(std::string&& body)>;
  using OnProblem = std::function<void(std::string&& what)>;

  FrameReader(OnMessage on_message, OnProblem on_problem)
      : on_message_(std::move(on_message)), on_problem_(std::move(on_problem)) {}

  void feed(std::string_view bytes);

  // Bytes held for a message not yet complete.
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  void read_headers();
  bool take_header();

  OnMessage on_message_;
  OnProblem on_problem_;
  std::string buffer_;
  std::size_t start_ = 0;       // bytes of buffer_ already used
  std::size_t body_size_ = 0;   // of the message being read
  bool in_body_ = false;
  std::size_t skip_ = 0;        // bytes still to drop of an oversized body
};

}  // namespace oak::lsp
