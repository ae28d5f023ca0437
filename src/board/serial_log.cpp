/*
 * Collects received bytes into numbered lines and turns lines into text. Received data extends the
 * last line until a newline or the length limit ends it, while notes are lines of their own.
 * Methods that touch the shared state take the mutex, except trim, which relies on its callers for
 * that. Line n sits at index n - first_, and trimming or clearing moves first_ on so that numbers
 * are not reused.
 */
#include "board/serial_log.hpp"

#include <ctime>

#include "util/text.hpp"

namespace oak::board {
namespace {

// Bytes at the end of `bytes` that could start a UTF-8 sequence whose rest
// has not come yet.
std::size_t unfinished_tail(std::string_view bytes) {
  // Three bytes are enough to look at, since a cut sequence lacks at least one of four. Ending in
  // E2 82, the loop skips 82, finds that E2 needs 3 bytes and has 2, and returns 2.
  const std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(bytes[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation: look further back
    const std::size_t needed = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    return needed > back ? back : 0;
  }
  return 0;
}

std::string timestamp(Clock::time_point time) {
  const std::time_t seconds = Clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
  char buf[32];
  // Before 1970 the remainder is negative: -1 ms becomes 999.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d  ", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms < 0 ? ms + 1000 : ms));
  return buf;
}

}  // namespace

std::string format_line(const SerialLine& line, LineFormat format) {
  std::string out = format.timestamps ? timestamp(line.time) : std::string();
  if (line.kind == SerialLine::Kind::note) return out + line.bytes;
  std::string_view bytes = line.bytes;
  if (format.hex) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.reserve(out.size() + bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (i) out += ' ';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
    return out;
  }
  if (bytes.ends_with('\n')) bytes.remove_suffix(1);
  if (bytes.ends_with('\r')) bytes.remove_suffix(1);
  if (!line.complete) bytes.remove_suffix(unfinished_tail(bytes));
  std::string text = utf8_lossy(bytes);
  // A carriage return inside a line would draw over it; it is dropped.
  std::erase(text, '\r');
  return out + text;
}

void SerialLog::received(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  std::lock_guard lock(mutex_);
  received_ += bytes.size();
  while (!bytes.empty()) {
    if (lines_.empty() || lines_.back().complete) lines_.push_back({SerialLine::Kind::data, {}, now, false});
    SerialLine& line = lines_.back();
    // At least 1, because a line that reaches the limit is marked complete and a new one is opened
    // above. In an empty log, 5000 bytes without a newline give a complete line of 4096 and an
    // open one of 904.
    const std::size_t room = kMaxLineBytes - line.bytes.size();
    const std::size_t newline = bytes.find('\n');
    const std::size_t take = newline != std::string_view::npos && newline < room ? newline + 1 : std::min(room, bytes.size());
    line.bytes.append(bytes.substr(0, take));
    bytes_ += take;
    line.complete = line.bytes.back() == '\n' || line.bytes.size() >= kMaxLineBytes;
    bytes.remove_prefix(take);
  }
  ++version_;
  trim();
}

void SerialLog::note(std::string text, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Ends the open line, so that bytes arriving after the note start a new line below it.
  if (!lines_.empty()) lines_.back().complete = true;
  bytes_ += text.size();
  lines_.push_back({SerialLine::Kind::note, std::move(text), now, true});
  ++version_;
  trim();
}

void SerialLog::clear() {
  std::lock_guard lock(mutex_);
  first_ += lines_.size();
  lines_.clear();
  bytes_ = 0;
  ++version_;
}

void SerialLog::set_max_lines(std::size_t max_lines) {
  std::lock_guard lock(mutex_);
  max_lines_ = max_lines ? max_lines : 1;
  trim();
}

// The caller holds the mutex. One line stays even when it alone exceeds the byte limit.
void SerialLog::trim() {
  while (lines_.size() > 1 && (lines_.size() > max_lines_ || bytes_ > kMaxBytes)) {
    bytes_ -= lines_.front().bytes.size();
    lines_.pop_front();
    ++first_;
  }
}

SerialLog::Range SerialLog::range() const {
  std::lock_guard lock(mutex_);
  return {first_, first_ + lines_.size(), version_};
}

std::vector<SerialLine> SerialLog::lines(std::uint64_t from, std::size_t count, Range* taken) const {
  std::lock_guard lock(mutex_);
  // Taken under the same lock as the copies, so both describe one moment.
  if (taken) *taken = {first_, first_ + lines_.size(), version_};
  std::vector<SerialLine> out;
  const std::uint64_t end = first_ + lines_.size();
  if (from < first_) from = first_;
  for (std::uint64_t i = from; i < end && out.size() < count; ++i) out.push_back(lines_[i - first_]);
  return out;
}

std::string SerialLog::text(LineFormat format) const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const SerialLine& line : lines_) {
    SerialLine whole = line;
    // An unfinished tail is then written as U+FFFD rather than held back.
    whole.complete = true;
    out += format_line(whole, format);
    out += '\n';
  }
  return out;
}

std::uint64_t SerialLog::received_bytes() const {
  std::lock_guard lock(mutex_);
  return received_;
}

}  // namespace oak::board
