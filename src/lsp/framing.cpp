/*
 * Puts the length header on outgoing bodies and cuts an incoming byte stream back into bodies,
 * however it was split into chunks. feed() appends to the buffer, then read_headers() alternates
 * between header and body until more bytes are needed. Used bytes are only marked by start_ and
 * erased later, while skip_ counts the part of an oversized body that has yet to arrive. Both
 * callbacks run inside feed().
 */
#include "lsp/framing.hpp"

#include <algorithm>
#include <charconv>

namespace oak::lsp {
namespace {

// A header block longer than this is not one: the stream is out of step.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::string_view kEnd = "\r\n\r\n";
// Must stay lower case, since only the stream's side is lowered in the comparison.
constexpr std::string_view kLengthName = "content-length:";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where the last "Content-Length:" (any case) starts in `block`.
std::size_t find_length_field(std::string_view block) {
  // Without this check the unsigned subtraction below would wrap.
  if (block.size() < kLengthName.size()) return std::string_view::npos;
  // Searching from the back finds the real header even if stray output before it contains the same
  // words.
  for (std::size_t i = block.size() - kLengthName.size() + 1; i-- > 0;) {
    bool same = true;
    for (std::size_t k = 0; k < kLengthName.size() && same; ++k) same = lower(block[i + k]) == kLengthName[k];
    if (same) return i;
  }
  return std::string_view::npos;
}

std::string shown(std::string_view bytes) {
  std::string out;
  for (char c : bytes.substr(0, 60)) out += (c >= 0x20 && c < 0x7f) ? c : '.';
  if (bytes.size() > 60) out += "…";
  return out;
}

}  // namespace

std::string frame(std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

void FrameReader::feed(std::string_view bytes) {
  // While skip_ is above zero the buffer holds nothing unused, so the first byte after the skipped
  // ones begins a header.
  while (!bytes.empty() && skip_ > 0) {
    const std::size_t n = std::min(skip_, bytes.size());
    skip_ -= n;
    bytes.remove_prefix(n);
  }
  if (bytes.empty()) return;
  // Erasing only once half the buffer is used means no more bytes are moved than freed, which
  // keeps many small messages cheap.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
  read_headers();
}

void FrameReader::read_headers() {
  for (;;) {
    if (in_body_) {
      if (buffer_.size() - start_ < body_size_) return;
      std::string body = buffer_.substr(start_, body_size_);
      // The state moves on before the callback runs, so pending() called from there no longer
      // counts this message.
      start_ += body_size_;
      in_body_ = false;
      on_message_(std::move(body));
      continue;
    }
    if (!take_header()) return;
  }
}

// Reads one header block; false when more bytes are needed first.
bool FrameReader::take_header() {
  const std::string_view rest = std::string_view(buffer_).substr(start_);
  const std::size_t end = rest.find(kEnd);
  if (end == std::string_view::npos) {
    if (rest.size() > kMaxHeaderBytes) {
      on_problem_("Dropped " + std::to_string(rest.size() - 3) + " bytes without a header end: " + shown(rest));
      start_ = buffer_.size() - 3;  // the end marker may have begun
    }
    return false;
  }
  const std::string_view block = rest.substr(0, end);
  // The header counts as used before it is checked, so every rejection below still makes progress.
  start_ += end + kEnd.size();
  const std::size_t field = find_length_field(block);
  if (field == std::string_view::npos) {
    on_problem_("Dropped a header without Content-Length: " + shown(block));
    return true;
  }
  // A field that follows another header line has a newline before it and is fine.
  // "warnContent-Length: 5" reports 4 dropped bytes.
  if (field > 0 && block[field - 1] != '\n') on_problem_("Dropped " + std::to_string(field) + " bytes before a header: " + shown(block.substr(0, field)));
  std::string_view value = block.substr(field + kLengthName.size());
  value = value.substr(0, value.find("\r\n"));
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  std::size_t length = 0;
  const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
  // The whole value must be a number that fits: "12x" fails on ptr, "-5" and an overflow on ec.
  if (value.empty() || ec != std::errc() || ptr != value.data() + value.size()) {
    on_problem_("Dropped a header with an unreadable Content-Length: " + shown(value));
    return true;
  }
  if (length > kMaxMessageBytes) {
    on_problem_("Skipped a message of " + std::to_string(length) + " bytes, over the limit of " +
                std::to_string(kMaxMessageBytes));
    const std::size_t here = buffer_.size() - start_;
    // With a length of 70000000 and 1000 bytes already here, 1000 are dropped now and skip_
    // becomes 69999000.
    const std::size_t dropped = std::min(here, length);
    start_ += dropped;
    skip_ = length - dropped;
    return true;
  }
  body_size_ = length;
  in_body_ = true;
  return true;
}

}  // namespace oak::lsp
