#pragma once

#include <functional>
#include <memory>
#include <string>

#include "board/byte_source.hpp"
#include "board/serial_log.hpp"
#include "platform/process_session.hpp"
#include "util/gui_context.hpp"

namespace oak::board {

// A running program whose output the Serial view shows as a port's: both
// of its output streams go into the log as they arrive (an emulator's UART
// and semihosting), and what the user sends goes to its standard input.
class ProcessSource : public ByteSource {
 public:
  // `on_exit` is called on the session's thread once the program has ended
  // and its output is in the log.
  static Result<std::unique_ptr<ProcessSource>> start(std::string name, const ProcessCommand& command,
                                                      std::shared_ptr<SerialLog> log, GuiContextHandle repaint,
                                                      std::function<void(ExitStatus)> on_exit = {});
  ~ProcessSource() override;

  std::string name() const override { return name_; }
  SourceState state() const override;
  Status send(std::string_view bytes) override;
  // Asks the program to end (SIGTERM, then SIGKILL after the grace period).
  void stop() override;
  // Blocks until the program has ended.
  ExitStatus wait();

 private:
  ProcessSource(std::string name, ProcessSession session) : name_(std::move(name)), session_(std::move(session)) {}

  std::string name_;
  ProcessSession session_;
};

}  // namespace oak::board
