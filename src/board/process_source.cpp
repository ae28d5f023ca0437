/*
 * Runs a program as a source for the serial log. start() wires two callbacks into a process
 * session: output goes to the log and then a repaint is asked for, exit goes to the caller's
 * handler. The other methods forward to that session.
 */
#include "board/process_source.hpp"

namespace oak::board {

Result<std::unique_ptr<ProcessSource>> ProcessSource::start(std::string name, const ProcessCommand& command,
                                                             std::shared_ptr<SerialLog> log,
                                                             GuiContextHandle repaint,
                                                             std::function<void(ExitStatus)> on_exit) {
  SessionCallbacks callbacks;
  // Holds the log by shared pointer and nothing of the ProcessSource, which does not exist yet
  // when the session starts.
  callbacks.on_output = [log, repaint](OutputStream, std::string_view bytes) {
    log->received(bytes);
    if (repaint) repaint->request_repaint();
  };
  callbacks.on_exit = [repaint, on_exit = std::move(on_exit)](ExitStatus status) {
    if (on_exit) on_exit(status);
    if (repaint) repaint->request_repaint();
  };
  auto session = ProcessSession::start(command, std::move(callbacks));
  if (!session) return session.error();
  return std::unique_ptr<ProcessSource>(new ProcessSource(std::move(name), std::move(*session)));
}

ProcessSource::~ProcessSource() = default;

SourceState ProcessSource::state() const { return session_.running() ? SourceState::open : SourceState::ended; }

Status ProcessSource::send(std::string_view bytes) { return session_.write(bytes); }

void ProcessSource::stop() { session_.stop(); }

ExitStatus ProcessSource::wait() { return session_.wait(); }

}  // namespace oak::board
