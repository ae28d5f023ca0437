#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "build/build_job.hpp"
#include "settings/settings.hpp"
#include "util/job.hpp"
#include "util/result.hpp"

namespace oak::board {

// The board's target, whose folder under target/ holds the program.
inline constexpr const char* kBoardTarget = "riscv64imac-unknown-none-elf";

// `command` with "{elf}" and "{chip}" replaced in every word.
std::vector<std::string> flash_arguments(const std::vector<std::string>& command, const std::filesystem::path& elf,
                                         const std::string& chip);

// The bytes a program puts into the board's memory: the file sizes of its
// loadable segments. An error for a file that is not a 64-bit ELF or is cut
// short.
Result<std::uint64_t> loadable_bytes(const std::filesystem::path& elf);

// The release program `cargo build --release` leaves for the board in the
// project at `folder`: <target dir>/<the target of .cargo/config.toml>/
// release/<the first [[bin]]'s name, else the package's>. `target_dir` is
// CARGO_TARGET_DIR when the user set it. The error says what to do.
struct Firmware {
  std::string name;
  std::filesystem::path elf;
};
Result<Firmware> firmware_of(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& target_dir);

// What is missing before anything runs, as one sentence with its fix
// (the flashing tool, the start script, a chip for "{chip}", the serial
// port the view will open afterwards); none when the upload can go.
std::optional<std::string> upload_problem(const Settings& settings, const std::string& serial_port);

// "12,345"
std::string grouped(std::uint64_t n);

struct UploadOutcome {
  enum class Kind {
    not_built,         // the build failed, or its program is not there
    flashed,           // the flashing tool ended with success
    flash_failed,      // it failed, or could not start
    stopped,           // ⏹ Stop
    start_script_due,  // built; no flash_command, so the start script takes the program
  };
  Kind kind = Kind::not_built;
  Firmware firmware;
  std::filesystem::path project;
  std::uint64_t bytes = 0;
  // For the status line.
  std::string message;
  // The build's result, as every build hands it on; none when it was stopped.
  std::shared_ptr<const build::BuildResult> build;
};

// Everything one upload's worker is handed.
struct UploadWork {
  std::filesystem::path path;  // the build folder
  build::BuildCells cells;
  GuiContextHandle ctx;
  std::filesystem::path hal_path;
  std::vector<std::string> flash_command;
  std::string chip;
  std::optional<std::filesystem::path> target_dir;
};

// The worker's body: `cargo build --release` as the build runs it (its
// output live in the log), then the flashing tool on exactly that ELF, its
// output following in the log, until it ends or `stop` is asked.
UploadOutcome run_upload(const UploadWork& work, std::stop_token stop);

// The latest upload. GUI thread only.
struct UploadState {
  std::shared_ptr<Job<UploadOutcome>> job;
  bool running() const { return job && !job->finished(); }
  void stop() {
    if (job) job->stop();
  }
};

// Starts run_upload on a job of `jobs`; `then` gets its outcome on the GUI
// thread. `busy` stays set while it runs.
void start_upload(UploadState& state, JobRunner& jobs, UploadWork work,
                  std::function<void(const UploadOutcome&)> then);

class SerialMonitor;

// What a finished upload needs of the window (GUI thread).
struct UploadWiring {
  SerialMonitor& serial;
  bool& board_running;
  LogCell output;
  SharedCell<std::string> status;
  const Settings& settings;
  GuiContextHandle ctx;
  // Given the upload's build as soon as it ends (Problems, the memory report).
  std::function<void(const std::shared_ptr<const build::BuildResult>&)> built;
};

// "⬆️ Upload to Board" once the click is allowed: says what is missing and
// starts nothing, or frees the serial port (a flashing tool may need it) and
// starts the build and flash. True when it started.
bool upload_to_board(UploadState& state, JobRunner& jobs, const UploadWiring& wiring, const build::BuildCells& cells,
                     const std::filesystem::path& folder);

// The status says how it went; a flashed program has the Serial view
// connected; with no flash_command the start script is run (the button
// turns to "⛔ Stop"), told the program in OAKBENCH_ELF and the project in
// OAKBENCH_PROJECT.
void finish_upload(const UploadOutcome& outcome, const UploadWiring& wiring);

}  // namespace oak::board
