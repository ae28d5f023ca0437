#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.hpp"
#include "util/gui_context.hpp"
#include "util/log_cell.hpp"
#include "util/terminal_escapes.hpp"

namespace oak::build {

// Shows a running tool's output in the output log as it arrives, below a
// heading that is already there. Pieces are appended to the log at most once
// per `interval` (tick() publishes what is left), each time with a repaint
// request. Bytes are decoded as UTF-8, a sequence split between two pieces
// being kept until it is complete; terminal escape sequences are dropped.
// The log keeps at most `max_bytes` of it (see LogCell::append_bounded).
class LiveLog {
 public:
  LiveLog(LogCell output, GuiContextHandle ctx, std::size_t max_bytes,
          std::chrono::milliseconds interval = std::chrono::milliseconds(50));

  void add(OutputStream stream, std::string_view bytes);
  void tick();

  // The log as it stands, with everything received so far (split sequences
  // included, as U+FFFD).
  std::string text();

  // Publishes what is left, then `line` on a line of its own.
  void end_with_line(std::string_view line);

 private:
  struct Stream {
    EscapeStripper escapes;
    std::string unfinished;  // the start of a character cut off by the piece's end
  };

  // Decodes what a stream holds of a cut-off character, as U+FFFD.
  void take_unfinished();
  void publish();

  LogCell output_;
  GuiContextHandle ctx_;
  std::size_t max_bytes_;
  std::chrono::milliseconds interval_;
  std::string unpublished_;
  bool any_output_ = false;
  // Whether the log ends a line; the heading does not.
  bool at_line_start_ = false;
  std::array<Stream, 2> streams_;
  std::optional<std::chrono::steady_clock::time_point> last_publish_;
};

// How many leading bytes of `bytes` end before a multi-byte sequence that is
// cut off at the end (all of them when none is).
std::size_t complete_utf8_prefix(std::string_view bytes);

}  // namespace oak::build
