/*
 * Turns raw pieces of process output into text and appends it to the log in batches. add() strips
 * escapes and holds a cut-off character per stream, then moves the complete part to a buffer both
 * streams share, so their text interleaves in order of arrival. Because add() checks the interval
 * only when bytes come in, tick() has to be called for the rest to appear once a tool falls quiet.
 */
#include "build/live_log.hpp"

#include <utility>

#include "util/text.hpp"

namespace oak::build {
namespace {

constexpr std::size_t kMaxUnpublished = 256 * 1024;

}  // namespace

// For 'a' E2 82 the lead E2 is found at back = 2 and needs three bytes, so the answer is 1; once
// AC follows, it is 4. A byte that cannot lead a sequence counts as length 1 and is not held back.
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
    return length > back ? size - back : size;
  }
  return size;
}

LiveLog::LiveLog(LogCell output, GuiContextHandle ctx, std::size_t max_bytes, std::chrono::milliseconds interval)
    : output_(std::move(output)), ctx_(std::move(ctx)), max_bytes_(max_bytes), interval_(interval) {}

void LiveLog::add(OutputStream stream, std::string_view bytes) {
  Stream& from = streams_[stream == OutputStream::Out ? 0 : 1];
  from.unfinished += from.escapes.feed(bytes);
  const std::size_t complete = complete_utf8_prefix(from.unfinished);
  if (complete == 0) return;
  // Ends the heading's line, once, whichever stream speaks first.
  if (!any_output_) {
    unpublished_ += '\n';
    any_output_ = true;
  }
  unpublished_ += utf8_lossy(std::string_view(from.unfinished).substr(0, complete));
  from.unfinished.erase(0, complete);
  // A fast printer fills more in one interval than the log keeps at all.
  if (!last_publish_ || unpublished_.size() >= kMaxUnpublished ||
      std::chrono::steady_clock::now() - *last_publish_ >= interval_)
    publish();
}

void LiveLog::tick() {
  if (!unpublished_.empty()) publish();
}

void LiveLog::take_unfinished() {
  for (Stream& stream : streams_) {
    if (stream.unfinished.empty()) continue;
    if (!any_output_) unpublished_ += '\n';
    any_output_ = true;
    unpublished_ += utf8_lossy(std::exchange(stream.unfinished, {}));
  }
}

std::string LiveLog::text() {
  take_unfinished();
  tick();
  return output_.get();
}

void LiveLog::end_with_line(std::string_view line) {
  take_unfinished();
  // With nothing pending, the last published character decides; before any output that is the
  // heading, which leaves its line open.
  const bool at_line_start = unpublished_.empty() ? at_line_start_ : unpublished_.back() == '\n';
  if (!at_line_start) unpublished_ += '\n';
  unpublished_ += line;
  publish();
}

void LiveLog::publish() {
  // Must be read before the buffer is cleared; an empty publish leaves the earlier answer
  // standing.
  if (!unpublished_.empty()) at_line_start_ = unpublished_.back() == '\n';
  output_.append_bounded(unpublished_, max_bytes_);
  unpublished_.clear();
  last_publish_ = std::chrono::steady_clock::now();
  if (ctx_) ctx_->request_repaint();
}

}  // namespace oak::build
