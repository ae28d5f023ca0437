/*
 * Keeps one byte source at a time feeding a shared log, and handles what the user types to it.
 * connect and attach both end the old source through disconnect before taking the new one. release
 * and resume lend the port out in between: release remembers its name, and resume connects to it
 * again unless another source has been attached.
 */
#include "board/serial_monitor.hpp"

#include "board/port_source.hpp"

namespace oak::board {

const char* line_ending_name(LineEnding ending) {
  switch (ending) {
    case LineEnding::none: return "None";
    case LineEnding::lf: return "LF";
    case LineEnding::cr: return "CR";
    case LineEnding::crlf: return "CR+LF";
  }
  return "LF";
}

std::string with_line_ending(std::string_view text, LineEnding ending) {
  std::string out(text);
  switch (ending) {
    case LineEnding::none: break;
    case LineEnding::lf: out += '\n'; break;
    case LineEnding::cr: out += '\r'; break;
    case LineEnding::crlf: out += "\r\n"; break;
  }
  return out;
}

void SendHistory::add(std::string line) {
  // Blank lines and a repeat of the newest line are not stored. One call adds at most one line, so
  // removing one keeps the limit.
  if (!line.empty() && (lines_.empty() || lines_.back() != line)) lines_.push_back(std::move(line));
  if (lines_.size() > kMaxLines) lines_.erase(lines_.begin());
  at_ = lines_.size();
}

const std::string* SendHistory::older() {
  if (at_ == 0) return nullptr;
  return &lines_[--at_];
}

// With three lines, two steps back leave at_ at 1; stepping forward then shows index 2, then the
// empty field, then null.
const std::string* SendHistory::newer() {
  if (at_ >= lines_.size()) return nullptr;
  ++at_;
  return at_ == lines_.size() ? &empty_ : &lines_[at_];
}

SerialMonitor::SerialMonitor(JobRunner& jobs, std::size_t max_lines)
    : jobs_(jobs), log_(std::make_shared<SerialLog>(max_lines)) {}

SerialMonitor::~SerialMonitor() = default;

void SerialMonitor::connect(const GuiContextHandle& repaint) {
  disconnect();
  // A fresh connection cancels a pending resume, so the released port does not come back later.
  released_ = false;
  if (port_path.empty()) {
    log_->note("❌ No port chosen: pick one from the list or type its path");
    return;
  }
  source_ = std::make_unique<PortSource>(port_path, config, log_, jobs_, repaint);
  port_open_ = true;
  ++attachments_;
}

void SerialMonitor::attach(std::unique_ptr<ByteSource> source) {
  disconnect();
  source_ = std::move(source);
  ++attachments_;
}

void SerialMonitor::disconnect() {
  if (!source_) return;
  // Read before stop(), which may end the source; one that had already ended gets no note.
  const bool was_live = source_->state() != SourceState::ended;
  source_->stop();
  if (was_live) log_->note("⏹ Disconnected from " + source_->name());
  source_.reset();
  port_open_ = false;
}

bool SerialMonitor::connected() const { return source_ && source_->state() != SourceState::ended; }

Status SerialMonitor::send(std::string_view text) {
  if (!source_ || source_->state() == SourceState::ended) return Error{"Not connected: nothing was sent"};
  auto sent = source_->send(with_line_ending(text, ending));
  // History keeps the text without its line ending, and only when the send succeeded.
  if (sent) history.add(std::string(text));
  return sent;
}

void SerialMonitor::release() {
  if (!port_open_ || !connected()) return;
  released_port_ = source_->name();
  source_->stop();
  source_.reset();
  port_open_ = false;
  released_ = true;
  log_->note("⏸ " + released_port_ + " released while the start script runs");
}

void SerialMonitor::resume(const GuiContextHandle& repaint) {
  if (!released_) return;
  released_ = false;
  // A source attached meanwhile (a program's output) stays.
  if (source_) return;
  // Puts back the port that was released, even if port_path was edited meanwhile.
  port_path = released_port_;
  connect(repaint);
}

std::string SerialMonitor::state_text() const {
  if (released_) return "⏸ " + released_port_ + " released for the start script";
  if (!source_) return "Not connected";
  const std::string where = port_open_ ? source_->name() + " · " + std::to_string(config.baud) + " " +
                                             platform::frame_name(config)
                                       : source_->name();
  switch (source_->state()) {
    case SourceState::opening: return "🔁 Opening " + where;
    case SourceState::open: return "🔌 " + where;
    case SourceState::waiting: return went_away_text(source_->name());
    case SourceState::ended: return "⏹ " + source_->name() + " ended";
  }
  return {};
}

}  // namespace oak::board
