/*
 * Runs a board program in the emulator: start builds it in a background job, launch starts the
 * emulator on the result, and a debug run then opens GDB in a terminal. A start that goes ahead
 * takes a new run number, and results carrying an older one are dropped. The emulator's exit is
 * reported through link_, whose mutex guards the GUI queue and the context; the exit callback
 * queues its text there instead of touching the view itself. shut_down clears link_, so later
 * exits queue nothing.
 */
#include "board/emulator_run.hpp"

#include "board/memory_report.hpp"

namespace oak::board {

EmulatorState::~EmulatorState() { shut_down(); }

void EmulatorState::shut_down() {
  {
    // Detaches the exit callback before anything is stopped. The block ends before the stops
    // below, since that callback takes the same mutex.
    std::lock_guard lock(link_->mutex);
    link_->gui = nullptr;
    link_->ctx = {};
  }
  if (build_job_) build_job_->stop();
  if (stop_program_) stop_program_();
  stop_program_ = nullptr;
  own_session_.reset();
}

bool EmulatorState::running() const {
  return (build_job_ && !build_job_->finished()) || program_running();
}

void EmulatorState::stop() {
  // Set before the stops, so that a build finishing now is not launched and the program's exit is
  // worded as a stop.
  stopped_ = true;
  if (build_job_) build_job_->stop();
  if (stop_program_) stop_program_();
}

void EmulatorState::start(const EmulatorRequest& request, JobRunner& jobs, RunQueue& gui, ProgramView view,
                          std::function<void(const std::shared_ptr<const build::BuildResult>&)> built,
                          TerminalOpener terminal) {
  if (running()) return;
  const std::vector<std::string> words = request.command.empty() ? default_emulator_command() : request.command;
  // What is missing is said before anything is built.
  if (!find_program({words.front()})) {
    request.cells.status.set(kQemuMissing);
    request.cells.output.set(kQemuMissing);
    return;
  }
  if (request.debug && !find_program(gdb_names())) {
    request.cells.status.set(kGdbMissing);
    request.cells.output.set(kGdbMissing);
    return;
  }
  {
    std::lock_guard lock(link_->mutex);
    link_->gui = &gui;
    link_->ctx = request.ctx;
  }
  view_ = std::move(view);
  terminal_ = std::move(terminal);
  stopped_ = false;
  gdb_port_.reset();
  // The build outcome and the exit callback carry this number; once a later run has begun, it no
  // longer equals runs_ and they are ignored.
  const std::uint64_t run = ++runs_;
  request.cells.status.set(request.debug ? "🐞 Building for the emulator..." : "🧪 Building for the emulator...");
  request.cells.output.set("📝 Building for the emulator...");
  build::CargoWork work{.path = request.folder,
                        .cells = request.cells,
                        .ctx = request.ctx,
                        .build_only = true,
                        .hal_path = request.hal_path};
  EmulatorRequest kept = request;
  // launch gets the words checked above, with the default command already filled in.
  kept.command = words;
  build_job_ = jobs.start<build::BuildOutcome>(
      [work, run](std::stop_token stop) {
        build::BuildOutcome outcome = build::run_cargo_worker(work, std::move(stop));
        outcome.run = run;
        return outcome;
      },
      // Drained by the window that owns this state, while it exists.
      [this, kept, built = std::move(built)](const build::BuildOutcome& outcome) {
        if (outcome.run != runs_) return;
        // The build's result is passed on even after a stop; only the launch is skipped.
        if (built) built(outcome.result);
        if (stopped_) return;
        launch(kept, outcome.result);
      },
      {.busy = request.cells.busy},
      [output = request.cells.output, run] {
        output.set("❌ The build could not start: no thread for it");
        // With a null result, launch reports that nothing was run.
        return build::BuildOutcome{run, nullptr};
      });
}

void EmulatorState::launch(const EmulatorRequest& request, const std::shared_ptr<const build::BuildResult>& result) {
  const SharedCell<std::string>& status = request.cells.status;
  if (!result) {
    status.set("⏹ Nothing was run in the emulator");
    return;
  }
  if (!result->succeeded) {
    // A setup problem says what to do, as a build's does.
    status.set(result->setup_error ? result->setup_error->text
                                   : std::string("❌ The build failed, so nothing was run in the emulator"));
    return;
  }
  // A build can succeed without leaving a program for the board, so this is checked separately.
  const auto elf = board_program(result->folder);
  if (!elf) {
    status.set("❌ No program built for " + std::string(build::kBoardTarget) + " in " + result->folder.string());
    return;
  }
  if (request.debug) {
    auto port = free_loopback_port();
    if (!port) {
      status.set("❌ No loopback port for the GDB server: " + port.error().message);
      return;
    }
    gdb_port_ = *port;
  }
  // start cleared gdb_port_, so in a plain run it is still empty and no debug arguments are added.
  auto command = emulator_command(request.command, *elf, gdb_port_);
  if (!command) {
    status.set(command.error().message);
    return;
  }
  command->working_directory = result->folder;
  // True before the start, since the program may end before view_.start returns. The exit callback
  // and program_ share this flag.
  auto running = std::make_shared<std::atomic<bool>>(true);
  program_ = running;
  const std::uint64_t run = runs_;
  auto on_exit = [link = link_, running, run, this](ExitStatus exit) {
    running->store(false);
    // Held from the test to the last use, so that shut_down cannot clear the queue or the context
    // in between. The flag above is lowered even when the window is already detached.
    std::lock_guard lock(link->mutex);
    if (!link->gui) return;
    link->gui->queue([this, exit, run] {
      if (run != runs_) return;
      const std::string text = emulator_end_text(exit, stopped_);
      if (view_.line) view_.line(text);
      status_.set(text);
    });
    if (link->ctx) link->ctx->request_repaint();
  };
  status_ = status;
  auto stop = view_.start(*command, std::move(on_exit));
  if (!stop) {
    running->store(false);
    status.set("❌ QEMU could not be started: " + stop.error().message);
    return;
  }
  // Kept before GDB is opened: if that fails, the emulator still waits for a debugger and stop()
  // can end it.
  stop_program_ = std::move(*stop);
  const std::string name = elf->filename().string();
  if (!request.debug) {
    status.set("🧪 " + name + " runs in the emulator (⏹ Stop ends it)");
    return;
  }
  const auto gdb = find_program(gdb_names());
  // Falls back to the first bare name if no debugger is found this time.
  std::vector<std::string> argv = {gdb ? gdb->string() : gdb_names().front()};
  for (std::string& word : gdb_arguments(*elf, *gdb_port_)) argv.push_back(std::move(word));
  const Status opened = terminal_ ? terminal_(argv) : Status(Error{"no terminal"});
  if (!opened) {
    status.set("❌ GDB could not be opened in a terminal: " + opened.error().message + " (QEMU waits on 127.0.0.1:" +
               std::to_string(*gdb_port_) + ")");
    return;
  }
  status.set("🐞 " + name + " waits for GDB on 127.0.0.1:" + std::to_string(*gdb_port_) + " (⏹ Stop ends it)");
}

// Gives a view that runs the program in own_session_ and writes to log. Its functions hold this,
// so they must not be called once the state is gone.
ProgramView EmulatorState::log_view(const LogCell& log, std::size_t max_bytes) {
  ProgramView view;
  view.start = [this, log, max_bytes](const ProcessCommand& command,
                                      std::function<void(ExitStatus)> on_exit) -> Result<std::function<void()>> {
    own_session_.reset();
    log.set("");
    SessionCallbacks callbacks;
    callbacks.on_output = [log, max_bytes](OutputStream, std::string_view bytes) { log.append_bounded(bytes, max_bytes); };
    callbacks.on_exit = std::move(on_exit);
    auto session = ProcessSession::start(command, std::move(callbacks));
    if (!session) return session.error();
    own_session_.emplace(std::move(*session));
    // Acts on the session held when it is called, if there is one.
    return std::function<void()>([this] {
      if (own_session_) own_session_->stop();
    });
  };
  view.line = [log](const std::string& text) {
    const std::string now = log.get();
    // Program output may break off in mid-line: "abc" followed by the text "x" becomes "abc\nx\n".
    log.append((now.empty() || now.ends_with('\n') ? "" : "\n") + text + "\n");
  };
  return view;
}

}  // namespace oak::board
