#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "codegen/generation.hpp"
#include "codegen/http_session.hpp"
#include "codegen/line_splitter.hpp"

namespace oak {

// A protocol's reading of its reply body, one line at a time.
class LineDecoder {
 public:
  virtual ~LineDecoder() = default;
  // One line (LF and a CR right before it removed, valid UTF-8): appends what
  // it adds to the answer to `text`, or says why the answer failed.
  virtual GenerationResult line(std::string_view line, std::string& text) = 0;
  // The body ended without a transport error: appends what a last, unended
  // event adds; none when the answer is whole.
  virtual GenerationResult end(std::string& text) = 0;
  // Whether the protocol's end marker has been read: a transport error
  // after it does not cut the answer.
  virtual bool ended() const { return false; }
  // Bytes held for an event not yet complete; they count against the
  // answer's limit like its text.
  virtual std::size_t pending_bytes() const { return 0; }
  // Whether a CR alone ends a line (Server-Sent Events) rather than being text.
  virtual bool cr_ends_lines() const { return false; }
  // The most an unfinished event will be let hold: a buffer grown to it
  // need not double past it.
  void bound_pending(std::size_t max_bytes) { max_pending_ = max_bytes; }

 protected:
  std::size_t max_pending_ = SIZE_MAX;
};

// Takes in a reply body piece by piece: cuts it into lines, reads them with
// the protocol's decoder and hands the answer's text to the sink. Lines are
// bounded by the answer's limit too, so memory stays bounded whatever the
// server sends.
class AnswerReader {
 public:
  AnswerReader(LineDecoder& decoder, const AnswerSink& sink, std::size_t max_answer_bytes);

  // One piece of the body; false once the answer has failed.
  bool feed(std::string_view piece);
  // The body ended without a transport error: none when the answer is whole.
  GenerationResult finish();
  const GenerationResult& failure() const { return failure_; }

 private:
  bool take_line(std::string_view line);

  LineDecoder& decoder_;
  const AnswerSink& sink_;
  std::size_t max_answer_bytes_;
  LineSplitter splitter_;
  std::string text_;
  GenerationResult failure_;
};

// Reads `reply`'s body through `decoder` into `sink`. Lines are bounded by
// `max_answer_bytes` too, so memory stays bounded whatever the server sends.
GenerationResult stream_answer(HttpSession& http, const HttpReply& reply, LineDecoder& decoder,
                               const AnswerSink& sink, std::size_t max_answer_bytes);

// The failure of a call that got no usable reply: stopped, out of time, or
// no reply at all.
GenerationFailure request_failure(const Error& error);

// A reply that sends the client elsewhere (3xx): never the answer.
bool is_redirect(const HttpReply& reply);
GenerationFailure redirect_failure(const HttpReply& reply);

// An error status: its code, reason phrase and the message of its body, as
// `message_of` finds it (else the body's first line).
using ErrorMessageFinder = std::function<std::optional<std::string>(std::string_view body)>;
GenerationFailure status_failure(HttpSession& http, const HttpReply& reply, const ErrorMessageFinder& message_of);

// "500 Internal Server Error" (the status alone when the reason is missing).
std::string status_text(const HttpReply& reply);

}  // namespace oak
