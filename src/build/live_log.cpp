/*
 * Gathers a tool's two output streams into one text and passes its new part on to the log. Bytes
 * wait in a buffer per stream until their UTF-8 sequence is complete, then join the text; a
 * publish appends what lies past the published mark and moves the mark to the end.
 */
#include "build/live_log.hpp"

#include "util/text.hpp"

namespace oak::build {

std::size_t complete_utf8_prefix(std::string_view bytes) {
  const std::size_t size = bytes.size();
  // A sequence is at most four bytes: look at the last three for its lead.
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // continuation byte
    std::size_t length = 1;
    if (byte >= 0xC2 && byte <= 0xDF) length = 2;
    else if (byte >= 0xE0 && byte <= 0xEF) length = 3;
    else if (byte >= 0xF0 && byte <= 0xF4) length = 4;
    // For "a" followed by E2 82, the lead E2 is found at back = 2 and needs 3 bytes, so the prefix
    // is 3 - 2 = 1 byte.
    return length > back ? size - back : size;
  }
  // Reached for empty input or when the last three bytes are all continuations; malformed bytes
  // are passed on rather than held back for good.
  return size;
}

LiveLog::LiveLog(LogCell output, GuiContextHandle ctx, std::string heading,
                 std::chrono::milliseconds interval)
    : output_(std::move(output)),
      ctx_(std::move(ctx)),
      interval_(interval),
      text_(std::move(heading)),
      published_(text_.size()) {}

void LiveLog::add(OutputStream stream, std::string_view bytes) {
  std::string& pending = unfinished_[stream == OutputStream::Out ? 0 : 1];
  pending.append(bytes);
  const std::size_t complete = complete_utf8_prefix(pending);
  if (complete == 0) return;
  if (!any_output_) {
    text_ += '\n';
    any_output_ = true;
  }
  text_ += utf8_lossy(std::string_view(pending).substr(0, complete));
  pending.erase(0, complete);
  // The first output is published at once; later pieces inside the interval wait for the next add
  // or tick.
  if (!last_publish_ || std::chrono::steady_clock::now() - *last_publish_ >= interval_) publish();
}

void LiveLog::tick() {
  if (published_ < text_.size()) publish();
}

std::string LiveLog::text() const {
  std::string text = text_;
  for (const auto& pending : unfinished_) {
    if (pending.empty()) continue;
    // Adds the break below the heading that add() has not yet made; the size test keeps a second
    // stream from adding another.
    if (!any_output_ && text.size() == text_.size()) text += '\n';
    text += utf8_lossy(pending);
  }
  return text;
}

void LiveLog::publish() {
  const std::string_view delta = std::string_view(text_).substr(published_);
  output_.append(delta);
  published_ = text_.size();
  last_publish_ = std::chrono::steady_clock::now();
  if (ctx_) ctx_->request_repaint();
}

}  // namespace oak::build
