#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "app/gui_context.hpp"
#include "platform/process.hpp"
#include "util/log_cell.hpp"

namespace oak::build {

// Shows a running tool's output in the output log as it arrives, below a
// heading that is already there. Pieces are appended to the log at most once
// per `interval` (tick() publishes what is left), each time with a repaint
// request. Bytes are decoded as UTF-8, a sequence split between two pieces
// being kept until it is complete.
class LiveLog {
 public:
  LiveLog(LogCell output, GuiContextHandle ctx, std::string heading,
          std::chrono::milliseconds interval = std::chrono::milliseconds(50));

  void add(OutputStream stream, std::string_view bytes);
  void tick();

  // The heading and everything received so far (split sequences included,
  // as U+FFFD).
  std::string text() const;

 private:
  void publish();

  LogCell output_;
  GuiContextHandle ctx_;
  std::chrono::milliseconds interval_;
  std::string text_;
  std::size_t published_;
  bool any_output_ = false;
  std::array<std::string, 2> unfinished_;  // per stream
  std::optional<std::chrono::steady_clock::time_point> last_publish_;
};

// How many leading bytes of `bytes` end before a multi-byte sequence that is
// cut off at the end (all of them when none is).
std::size_t complete_utf8_prefix(std::string_view bytes);

}  // namespace oak::build
