#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace oak::board {

using Clock = std::chrono::system_clock;

// One line of the monitor: bytes as received (up to and with their '\n'),
// or a line of the monitor's own ("⚠️ … went away").
struct SerialLine {
  enum class Kind { data, note };
  Kind kind = Kind::data;
  std::string bytes;
  Clock::time_point time;  // when its first byte came
  bool complete = false;   // ended by '\n' (notes always are)
};

// How a line is shown.
struct LineFormat {
  bool timestamps = false;
  bool hex = false;
};

// The line as text: UTF-8 with each bad byte as U+FFFD (a sequence cut at
// the end of a line still growing is held back until its rest comes), no
// line ending; or the bytes in hex. With timestamps, "12:34:56.789  " first.
std::string format_line(const SerialLine& line, LineFormat format);

// What came from the board, as lines, shared by the thread that reads a
// port (or a program's output) and the view that shows it. Bounded: at most
// `max_lines` lines and kMaxBytes bytes, oldest dropped. Lines are numbered
// from the first ever kept, so a reader can ask for a range that stays
// meaningful while old lines go.
class SerialLog {
 public:
  // A line longer than this is broken, so one without an end stays bounded.
  static constexpr std::size_t kMaxLineBytes = 4096;
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

  explicit SerialLog(std::size_t max_lines = 100000) : max_lines_(max_lines ? max_lines : 1) {}

  // Any thread.
  void received(std::string_view bytes, Clock::time_point now = Clock::now());
  void note(std::string text, Clock::time_point now = Clock::now());
  void clear();
  void set_max_lines(std::size_t max_lines);

  struct Range {
    std::uint64_t first = 0;  // number of the oldest line kept
    std::uint64_t end = 0;    // one past the newest
    std::uint64_t version = 0;  // grows with every change
  };
  Range range() const;
  // Copies of lines [from, from + count) that are still kept, with the range
  // they were taken from.
  std::vector<SerialLine> lines(std::uint64_t from, std::size_t count, Range* taken = nullptr) const;
  // Every kept line, formatted, each ended by '\n': what Save writes.
  std::string text(LineFormat format) const;

  // Bytes received since the start (not lowered by clear or drops).
  std::uint64_t received_bytes() const;

 private:
  void trim();

  mutable std::mutex mutex_;
  std::deque<SerialLine> lines_;
  std::uint64_t first_ = 0;
  std::uint64_t version_ = 0;
  std::uint64_t received_ = 0;
  std::size_t bytes_ = 0;
  std::size_t max_lines_;
};

}  // namespace oak::board
