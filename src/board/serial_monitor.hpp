#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/byte_source.hpp"
#include "board/serial_log.hpp"
#include "platform/serial_port.hpp"
#include "util/gui_context.hpp"
#include "util/job.hpp"

namespace oak::board {

enum class LineEnding { none, lf, cr, crlf };

// "None", "LF", "CR", "CR+LF".
const char* line_ending_name(LineEnding ending);

// `text` with the chosen ending after it.
std::string with_line_ending(std::string_view text, LineEnding ending);

// Lines sent, for Up and Down in the send field: Up walks back from the
// newest, Down forward again and past the newest to an empty field.
class SendHistory {
 public:
  void add(std::string line);
  // The line to show; none when there is nothing further that way.
  const std::string* older();
  const std::string* newer();
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  static constexpr std::size_t kMaxLines = 200;
  std::vector<std::string> lines_;
  std::size_t at_ = 0;  // == lines_.size(): not walking
  std::string empty_;
};

// The Serial view's state: the log and the one source feeding it, a port
// chosen by the user or a program attached by another feature (the
// emulator). GUI thread only; the log is shared with the source's thread.
class SerialMonitor {
 public:
  SerialMonitor(JobRunner& jobs, std::size_t max_lines = 100000);
  ~SerialMonitor();
  SerialMonitor(const SerialMonitor&) = delete;
  SerialMonitor& operator=(const SerialMonitor&) = delete;

  const std::shared_ptr<SerialLog>& log() const { return log_; }

  // What the view edits: the port to open and how.
  std::string port_path;
  platform::SerialConfig config;
  LineEnding ending = LineEnding::lf;
  SendHistory history;

  // Opens `port_path` in place of whatever source there was. An empty path
  // is refused with a note in the log.
  void connect(const GuiContextHandle& repaint);
  // Shows `source` (already started, writing into log()) in place of the
  // port or program there was.
  void attach(std::unique_ptr<ByteSource> source);
  // Ends the source, if any.
  void disconnect();

  // True while a source is there and has not ended.
  bool connected() const;
  const ByteSource* source() const { return source_.get(); }
  // Grows with every connect() and attach(), so the view can come forward
  // for a source started elsewhere (an upload, an emulator run).
  std::uint64_t attachments() const { return attachments_; }

  // Sends `text` with the line ending; an error says why nothing was sent.
  Status send(std::string_view text);

  // While the board's start script runs, the port belongs to the flashing
  // tool: release() closes it, resume() opens it again. A program attached
  // in the meantime is left alone.
  void release();
  void resume(const GuiContextHandle& repaint);
  bool released() const { return released_; }

  // One line for the view's status: "🔌 /dev/ttyACM0 · 115200 8N1", ...
  std::string state_text() const;

 private:
  JobRunner& jobs_;
  std::shared_ptr<SerialLog> log_;
  std::unique_ptr<ByteSource> source_;
  bool port_open_ = false;  // the source is the port at port_path
  bool released_ = false;
  std::string released_port_;
  std::uint64_t attachments_ = 0;
};

}  // namespace oak::board
