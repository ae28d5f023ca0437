/*
 * Builds a project for the board and gets the program onto it, by a flashing tool or a start
 * script. upload_to_board() checks the settings, has the serial monitor release its port and
 * starts a job. run_upload() does the slow work there: it builds, locates the ELF, counts its
 * bytes and runs the tool, writing to the shared output log as it goes. Its UploadOutcome travels
 * back to finish_upload(), which sets the status, runs the start script if one is due, and resumes
 * or connects the monitor where that applies.
 */
#include "board/upload.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <toml++/toml.h>

#include "board/elf_file.hpp"
#include "board/serial_monitor.hpp"
#include "build/live_log.hpp"
#include "build/manifest_search.hpp"
#include "platform/process.hpp"
#include "platform/process_report.hpp"
#include "tooling/board_scripts.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"

namespace oak::board {
namespace {

namespace fs = std::filesystem;

// The search goes on behind the inserted text, so a replacement that itself contains `from` is not
// expanded again. `from` must not be empty: an empty text matches at every position and the loop
// would not end.
void replace_all(std::string& text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool uses_chip(const std::vector<std::string>& command) {
  for (const auto& word : command)
    if (word.find("{chip}") != std::string::npos) return true;
  return false;
}

// Where a program named without a '/' would be found, as run_process looks.
bool runnable(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (true) {
    // An empty entry means the current directory, and so does an unset PATH: "/usr/bin::/opt/bin"
    // tries /usr/bin, then ".", then /opt/bin.
    const std::size_t colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    const fs::path candidate = (dir.empty() ? fs::path(".") : fs::path(dir)) / program;
    // Directories usually carry the execute bit as well, so access() alone would accept one.
    if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

// A file that cannot be read and one that does not parse both give none. toml++ throws or returns
// a failed result depending on TOML_EXCEPTIONS, and both branches turn that into the same answer.
std::optional<toml::table> read_toml(const fs::path& file) {
  auto bytes = read_whole_file(file);
  if (!bytes) return std::nullopt;
#if TOML_EXCEPTIONS
  try {
    return toml::parse(*bytes);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
#else
  auto parsed = toml::parse(*bytes);
  if (!parsed) return std::nullopt;
  return std::move(parsed).table();
#endif
}

std::string exit_words(const ExitStatus& status) {
  if (status.signal == 0) return "exit " + std::to_string(status.code);
  return describe_exit(status);
}

}  // namespace

// Replacing happens inside each word and does not split it, so "--chip={chip}" works and a path
// with spaces stays one argument.
std::vector<std::string> flash_arguments(const std::vector<std::string>& command, const fs::path& elf,
                                         const std::string& chip) {
  std::vector<std::string> out = command;
  for (auto& word : out) {
    replace_all(word, "{elf}", elf.string());
    replace_all(word, "{chip}", chip);
  }
  return out;
}

std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Going from the right keeps the positions still to come valid: 1234567 gets a comma at 4, then
  // at 1, giving "1,234,567". Three digits start at 0 and get none.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

Result<std::uint64_t> loadable_bytes(const fs::path& elf) {
  auto file = read_elf(elf.string());
  if (!file) return file.error();
  // Only bytes stored in the file count, so zero-filled memory such as .bss adds nothing.
  std::uint64_t total = 0;
  for (const ElfSegment& segment : file->segments)
    if (segment.type == kSegmentLoad) total += segment.file_size;
  return total;
}

Result<Firmware> firmware_of(const fs::path& folder, const std::optional<fs::path>& target_dir) {
  const auto manifest = read_toml(folder / "Cargo.toml");
  if (!manifest) return Error{"❌ Cannot read " + path_display(folder / "Cargo.toml") + " to find the program's name"};
  Firmware firmware;
  // Only the first [[bin]] is looked at; if it has no name that is a string, the package's name is
  // used.
  if (const auto* bins = (*manifest)["bin"].as_array(); bins && !bins->empty())
    if (const auto* first = bins->front().as_table())
      firmware.name = (*first)["name"].value_or(std::string());
  if (firmware.name.empty()) firmware.name = (*manifest)["package"]["name"].value_or(std::string());
  if (firmware.name.empty()) return Error{"❌ " + path_display(folder / "Cargo.toml") + " names no package"};

  const auto config = read_toml(folder / ".cargo" / "config.toml");
  const std::string target = config ? (*config)["build"]["target"].value_or(std::string()) : std::string();
  if (target.empty())
    return Error{"❌ The project does not build for the board: " + path_display(folder / ".cargo" / "config.toml") +
                 " names no target. Save src/main.rs to write the board's project files"};
  fs::path dir = target_dir ? *target_dir : folder / "target";
  // With the project at /p, a target dir "out" and a program "blink", the ELF is
  // /p/out/TARGET/release/blink, TARGET being the name from the config. Whether it exists shows
  // only when run_upload() reads it.
  if (dir.is_relative()) dir = folder / dir;
  firmware.elf = dir / target / "release" / firmware.name;
  return firmware;
}

// The first problem found is the one returned. An empty flash_command calls for the start script,
// so only one of the two ways is checked; an empty serial port is no problem, as an upload can do
// without the monitor.
std::optional<std::string> upload_problem(const Settings& settings, const std::string& serial_port) {
  if (settings.flash_command.empty()) {
    if (auto problem = tooling::script_problem(settings.start_script_path, "start", "start_script_path"))
      return *problem + "; or set flash_command to your flashing tool";
  } else {
    const std::string& tool = settings.flash_command.front();
    if (!runnable(tool))
      return "❌ The flashing tool " + tool +
             " is not installed (not found on the search path); install it, or name it by its full path in the "
             "setting flash_command";
    if (uses_chip(settings.flash_command) && settings.chip.empty())
      return "❌ The setting flash_command uses {chip}, but the setting chip is empty; set chip to your board's "
             "chip name";
  }
  if (!serial_port.empty() && !fs::exists(serial_port))
    return "❌ The serial port " + serial_port +
           " is not there; plug the board in, or choose another port in 🔌 Serial (setting serial_port)";
  return std::nullopt;
}

// `kind` starts as not_built, so the early returns for a failed build or an unreadable program set
// only the message.
UploadOutcome run_upload(const UploadWork& work, std::stop_token stop) {
  UploadOutcome outcome;
  build::CargoWork cargo{.path = work.path, .cells = work.cells, .ctx = work.ctx, .build_only = true,
                         .release_build = true, .hal_path = work.hal_path};
  const build::BuildOutcome built = build::run_cargo_worker(cargo, stop);
  outcome.build = built.result;
  // Asked before looking at the build's success, so a stop is not reported as a failed build.
  if (stop.stop_requested()) {
    outcome.kind = UploadOutcome::Kind::stopped;
    outcome.message = "⏹ Upload stopped";
    return outcome;
  }
  if (!built.succeeded || !built.result) {
    outcome.message = built.setup_error() ? built.setup_error()->text : "❌ Upload stopped: the build failed";
    return outcome;
  }
  outcome.project = built.result->folder;
  auto firmware = firmware_of(outcome.project, work.target_dir);
  if (!firmware) {
    outcome.message = firmware.error().message;
    work.cells.output.append("\n" + outcome.message + "\n");
    return outcome;
  }
  outcome.firmware = *firmware;
  auto bytes = loadable_bytes(firmware->elf);
  if (!bytes) {
    outcome.message = "❌ Cannot read the program " + path_display(firmware->elf) + ": " + bytes.error().message;
    work.cells.output.append("\n" + outcome.message + "\n");
    return outcome;
  }
  outcome.bytes = *bytes;
  if (work.flash_command.empty()) {
    outcome.kind = UploadOutcome::Kind::start_script_due;
    return outcome;
  }

  const auto argv = flash_arguments(work.flash_command, firmware->elf, work.chip);
  std::string heading = "\n⬆️ Flashing " + firmware->name + " (" + grouped(*bytes) + " bytes):";
  for (const auto& word : argv) heading += " " + word;
  work.cells.output.append(heading + "\n");
  // Must outlive run_process(), since the output and tick callbacks hold it by reference.
  build::LiveLog live(work.cells.output, work.ctx, work.cells.max_log_bytes);
  auto control = std::make_shared<ProcessControl>();
  // Passes a stop on to the flashing process. If the stop came after the check above, the callback
  // runs right here, on construction.
  std::stop_callback on_stop(stop, [control] { control->stop(); });
  ProcessSpec spec;
  // There is a first word to take: flash_command is not empty at this point and flash_arguments()
  // keeps the number of words.
  spec.program = argv.front();
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.working_directory = outcome.project;
  spec.on_output = [&live](OutputStream stream, std::string_view piece) { live.add(stream, piece); };
  spec.on_tick = [&live] { live.tick(); };
  spec.control = control;
  spec.max_kept_bytes = 64 * 1024;
  const auto run = run_process(spec);
  // A stop is told apart before the exit status is read, as a process that was stopped would
  // otherwise count as a failed flash.
  if (!run) {
    outcome.kind = UploadOutcome::Kind::flash_failed;
    outcome.message = "❌ Upload failed: " + argv.front() + " could not be started: " + run.error().message;
  } else if (run->stopped) {
    outcome.kind = UploadOutcome::Kind::stopped;
    outcome.message = "⏹ Upload stopped";
  } else if (run->status.success()) {
    outcome.kind = UploadOutcome::Kind::flashed;
    outcome.message = "✅ Uploaded " + firmware->name + " (" + grouped(*bytes) + " bytes) to the board";
  } else {
    outcome.kind = UploadOutcome::Kind::flash_failed;
    outcome.message = "❌ Upload failed (" + exit_words(run->status) + ")";
  }
  live.end_with_line(outcome.message);
  return outcome;
}

void start_upload(UploadState& state, JobRunner& jobs, UploadWork work,
                  std::function<void(const UploadOutcome&)> then) {
  work.cells.output.set("🔁 Building the program for the board…\n");
  const auto busy = work.cells.busy;
  auto no_thread = [output = work.cells.output] {
    UploadOutcome outcome;
    outcome.message = "❌ Upload failed: no thread could be started for it";
    output.set(outcome.message);
    return outcome;
  };
  state.job = jobs.start<UploadOutcome>([work](std::stop_token stop) { return run_upload(work, std::move(stop)); },
                                        std::move(then), {.busy = busy}, std::move(no_thread));
}

bool upload_to_board(UploadState& state, JobRunner& jobs, const UploadWiring& wiring, const build::BuildCells& cells,
                     const fs::path& folder) {
  if (state.running() || cells.busy.get()) return false;
  // Checked before the port is released, so a refused upload leaves the monitor as it was.
  if (auto problem = upload_problem(wiring.settings, wiring.serial.port_path)) {
    wiring.output.set(*problem);
    wiring.status.set(*problem);
    return false;
  }
  wiring.serial.release();
  // The worker gets its own copies, so settings changed during the build do not reach it.
  // wiring.settings is a reference, so finish_upload() reads the start script's path as it is by
  // then.
  UploadWork work{.path = folder, .cells = cells, .ctx = wiring.ctx, .hal_path = wiring.settings.hal_path,
                  .flash_command = wiring.settings.flash_command, .chip = wiring.settings.chip};
  if (const char* dir = std::getenv("CARGO_TARGET_DIR"); dir && *dir) work.target_dir = fs::path(dir);
  wiring.status.set("⬆️ Uploading to the board…");
  // The wiring's references live in the window, which drains the queue.
  start_upload(state, jobs, std::move(work), [wiring](const UploadOutcome& outcome) { finish_upload(outcome, wiring); });
  return true;
}

void finish_upload(const UploadOutcome& outcome, const UploadWiring& wiring) {
  using Kind = UploadOutcome::Kind;
  // Passed on before the kind is looked at, so a build whose flashing failed still reaches the
  // window.
  if (outcome.build && wiring.built) wiring.built(outcome.build);
  if (outcome.kind == Kind::start_script_due) {
    const auto run = tooling::start_board_script(
        wiring.settings.start_script_path, std::chrono::seconds(1),
        {{"OAKBENCH_ELF", outcome.firmware.elf.string()}, {"OAKBENCH_PROJECT", outcome.project.string()}});
    wiring.output.append("\n" + run.log);
    // A started script leaves the monitor without being resumed here; a failed start resumes it
    // and shows the first line of the log as the status.
    if (run.started) {
      wiring.board_running = true;
      wiring.status.set("✅ Started the start script with " + outcome.firmware.name + " (" + grouped(outcome.bytes) +
                        " bytes)");
    } else {
      wiring.serial.resume(wiring.ctx);
      wiring.status.set(run.log.substr(0, run.log.find('\n')));
    }
    return;
  }
  wiring.status.set(outcome.message);
  if (outcome.kind != Kind::flashed) {
    wiring.serial.resume(wiring.ctx);
    return;
  }
  // Upload + monitor: the board's first words are not missed.
  if (wiring.serial.released() || !wiring.serial.port_path.empty()) {
    // A released port is resumed; otherwise a port is chosen but there is nothing to resume, so it
    // is connected afresh.
    if (!wiring.serial.released()) wiring.serial.connect(wiring.ctx);
    else wiring.serial.resume(wiring.ctx);
  } else {
    wiring.output.append("\n🔌 No serial port chosen: pick one in 🔌 Serial to see what the board prints\n");
  }
}

}  // namespace oak::board
