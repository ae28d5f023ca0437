/*
 * Turns an HTTP reply into answer text for a sink, or into a GenerationFailure that says why there
 * is none. stream_answer feeds the body to an AnswerReader, which cuts it into lines, has the
 * decoder turn each into text and passes that to the sink. A failure found on the way is kept in
 * failure_, and pieces fed after it are refused. The other functions word the failures of replies
 * that never reach streaming.
 */
#include "codegen/answer_stream.hpp"

#include "util/text.hpp"

namespace oak {
namespace {

// Error bodies are read only this far: the message is near the start.
constexpr std::size_t kMaxErrorBody = 64 * 1024;
// A line may be a little longer than the answer it carries (field names,
// JSON around the text).
constexpr std::size_t kLineSlack = 64 * 1024;

bool is(const Error& error, HttpErrc what) { return error.code == make_error_code(what); }

std::string first_line(std::string_view body) {
  // Trimmed first, so that a body opening with blank lines still yields its first line with text.
  body = trim_unicode_whitespace(body);
  return utf8_lossy(body.substr(0, body.find_first_of("\r\n")));
}

}  // namespace

GenerationFailure request_failure(const Error& error) {
  if (is(error, HttpErrc::stopped)) return {GenerationFailure::Kind::stopped, error.message};
  if (is(error, HttpErrc::deadline)) return {GenerationFailure::Kind::too_slow, error.message};
  return {GenerationFailure::Kind::no_reply, error.message};
}

bool is_redirect(const HttpReply& reply) { return reply.status >= 300 && reply.status < 400; }

GenerationFailure redirect_failure(const HttpReply& reply) {
  const std::string to = reply.location.empty() ? "an address it did not give (" + status_text(reply) + ")"
                                                : utf8_lossy(reply.location);
  return {GenerationFailure::Kind::redirected, to};
}

std::string status_text(const HttpReply& reply) {
  std::string text = std::to_string(reply.status);
  if (!reply.reason.empty()) text += " " + utf8_lossy(reply.reason);
  return text;
}

// A stop while the body is read replaces the status failure; any other read error leaves the
// status alone as the detail. With a message the detail reads like "404 Not Found: no such model".
GenerationFailure status_failure(HttpSession& http, const HttpReply& reply, const ErrorMessageFinder& message_of) {
  GenerationFailure failure{GenerationFailure::Kind::http_status, status_text(reply)};
  const Result<std::string> body = http.read_body_text(reply, kMaxErrorBody);
  if (!body) {
    if (is(body.error(), HttpErrc::stopped)) return {GenerationFailure::Kind::stopped, body.error().message};
    return failure;
  }
  std::optional<std::string> message = message_of ? message_of(*body) : std::nullopt;
  if (!message) message = first_line(*body);
  if (!message->empty()) failure.detail += ": " + *message;
  return failure;
}

AnswerReader::AnswerReader(LineDecoder& decoder, const AnswerSink& sink, std::size_t max_answer_bytes)
    : decoder_(decoder),
      sink_(sink),
      max_answer_bytes_(max_answer_bytes),
      splitter_(max_answer_bytes + kLineSlack, decoder.cr_ends_lines()) {
  decoder_.bound_pending(max_answer_bytes + kLineSlack);
}

// The size is checked before the decoder sees the line, so many short lines of one event cannot
// add up past the limit. A sink that refuses text is taken to mean the answer is too large.
bool AnswerReader::take_line(std::string_view line) {
  // An event that never ends must not grow without bound either.
  if (decoder_.pending_bytes() + line.size() > max_answer_bytes_ + kLineSlack) {
    failure_ = GenerationFailure{GenerationFailure::Kind::too_large, {}};
    return false;
  }
  text_.clear();
  failure_ = decoder_.line(line, text_);
  if (failure_) return false;
  if (!sink_.on_text(text_)) {
    failure_ = GenerationFailure{GenerationFailure::Kind::too_large, {}};
    return false;
  }
  return true;
}

bool AnswerReader::feed(std::string_view piece) {
  if (failure_) return false;
  const auto on_line = [this](std::string_view line) { return take_line(line); };
  // A piece that adds nothing still shows that the answer has begun.
  if (splitter_.feed(piece, on_line)) return sink_.on_text({});
  // A false from the splitter has two causes: take_line refused and has set failure_ itself, or a
  // line outgrew the bound, which is recorded here.
  if (splitter_.overflowed()) failure_ = GenerationFailure{GenerationFailure::Kind::too_large, {}};
  return false;
}

GenerationResult AnswerReader::finish() {
  if (failure_) return failure_;
  // The last line may lack its line break, so it is flushed before the decoder is told that the
  // body has ended.
  if (!splitter_.finish([this](std::string_view line) { return take_line(line); })) return failure_;
  text_.clear();
  failure_ = decoder_.end(text_);
  if (!sink_.on_text(text_)) failure_ = GenerationFailure{GenerationFailure::Kind::too_large, {}};
  return failure_;
}

GenerationResult stream_answer(HttpSession& http, const HttpReply& reply, LineDecoder& decoder,
                               const AnswerSink& sink, std::size_t max_answer_bytes) {
  AnswerReader reader(decoder, sink, max_answer_bytes);
  const Status read = http.read_body(reply, [&](std::string_view piece) { return reader.feed(piece); });
  // Asked before the transport's result, so that an answer the reader refused keeps its own reason
  // and is not reported as cut off.
  if (reader.failure()) return reader.failure();
  if (!read) {
    const Error& error = read.error();
    // Tested before the end marker: a stop counts as a stop even when the answer was already
    // whole.
    if (is(error, HttpErrc::stopped)) return GenerationFailure{GenerationFailure::Kind::stopped, error.message};
    // The end marker was read: a reset or a silence after it loses nothing.
    if (decoder.ended()) return reader.finish();
    if (is(error, HttpErrc::deadline)) return GenerationFailure{GenerationFailure::Kind::too_slow, error.message};
    return GenerationFailure{GenerationFailure::Kind::cut_off, error.message};
  }
  return reader.finish();
}

}  // namespace oak
