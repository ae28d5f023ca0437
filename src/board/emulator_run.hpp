#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "board/emulator.hpp"
#include "build/build_job.hpp"
#include "platform/process_session.hpp"
#include "util/job.hpp"
#include "util/run_queue.hpp"

namespace oak::board {

// Where a run's program shows: its output as it arrives, then one line of
// how it ended.
struct ProgramView {
  // Starts `command` with both output streams shown; `on_exit` comes on any
  // thread once it has ended. Gives what stops it.
  std::function<Result<std::function<void()>>(const ProcessCommand& command, std::function<void(ExitStatus)> on_exit)>
      start;
  // A line of the run's own, after the program's output (GUI thread).
  std::function<void(const std::string&)> line;
};

// One request for "🧪 Run in Emulator" or "🐞 Debug in Emulator".
struct EmulatorRequest {
  std::filesystem::path folder;       // the project, as the build takes it
  std::vector<std::string> command;   // the setting emulator_command; empty: the default
  bool debug = false;
  build::BuildCells cells;            // the build's log, busy and the status
  std::filesystem::path hal_path;
  GuiContextHandle ctx;
};

// Opens GDB in a terminal: the program and its arguments, never shell text.
using TerminalOpener = std::function<Status(const std::vector<std::string>& argv)>;

// The firmware in the emulator: built as the build does (cargo build, never
// cargo run), then run in QEMU with its UART and semihosting shown by a
// ProgramView; a debug run starts halted with a GDB server on a free
// loopback port and GDB opened on the program in a terminal. GUI thread only.
class EmulatorState {
 public:
  EmulatorState() = default;
  ~EmulatorState();
  EmulatorState(const EmulatorState&) = delete;
  EmulatorState& operator=(const EmulatorState&) = delete;

  // Starts a run unless one is going. `built` is told of the build's result
  // (the Problems and memory views take it); `view` shows the program.
  // What the program's end says reaches the GUI thread through `gui`.
  void start(const EmulatorRequest& request, JobRunner& jobs, RunQueue& gui, ProgramView view,
             std::function<void(const std::shared_ptr<const build::BuildResult>&)> built, TerminalOpener terminal);

  // Ends the build or the program, whichever runs.
  void stop();
  // Before the window's queue goes: stops the program, waits for the one
  // kept here, and lets no later end reach the queue.
  void shut_down();
  // From start() until the program has ended (or the run gave up).
  bool running() const;
  bool program_running() const { return program_ && program_->load(); }
  // The GDB server's port of the latest debug run.
  std::optional<std::uint16_t> gdb_port() const { return gdb_port_; }

  // A view that shows the program in `log` (for a window without a serial
  // monitor, and for tests): the session is kept here.
  ProgramView log_view(const LogCell& log, std::size_t max_bytes);

 private:
  void launch(const EmulatorRequest& request, const std::shared_ptr<const build::BuildResult>& result);

  std::uint64_t runs_ = 0;
  std::shared_ptr<build::BuildJob> build_job_;
  ProgramView view_;
  TerminalOpener terminal_;
  std::function<void()> stop_program_;
  std::shared_ptr<std::atomic<bool>> program_;
  bool stopped_ = false;
  std::optional<std::uint16_t> gdb_port_;
  std::optional<ProcessSession> own_session_;
  SharedCell<std::string> status_;
  // Where a program's end goes; emptied by shut_down().
  struct Link {
    std::mutex mutex;
    RunQueue* gui = nullptr;
    GuiContextHandle ctx;
  };
  std::shared_ptr<Link> link_ = std::make_shared<Link>();
};

}  // namespace oak::board
