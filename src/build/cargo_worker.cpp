#include <algorithm>
#include <cerrno>

#include "build/build_job.hpp"
#include "build/cargo_texts.hpp"
#include "build/live_log.hpp"
#include "build/manifest_search.hpp"
#include "build/setup_errors.hpp"
#include "platform/process.hpp"
#include "util/terminal_escapes.hpp"

namespace oak::build {
namespace {

// Larger sources are not kept for following diagnostics through edits.
constexpr std::uint64_t kMaxBuiltFile = 32u << 20;

// The final text of the log (none when the log holds it already) and what
// the build found.
struct Ending {
  std::optional<std::string> text;
  std::shared_ptr<const BuildResult> result;
  std::string summary;
  bool succeeded = false;
};

std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

Ending build_or_run(const CargoWork& work, std::stop_token stop) {
  auto folder = find_manifest_folder(work.path);
  if (!folder) {
    folder = auto_manifest_folder(work.path);
    // A failed write is left for cargo itself to report.
    if (folder) write_auto_manifest(*folder);
  }
  if (!folder) {
    std::string text = no_manifest_text(work.path);
    std::string summary = first_line(text);
    return {std::move(text), nullptr, std::move(summary)};
  }

  const std::size_t cap = work.cells.max_log_bytes;
  LiveLog live(work.cells.output, work.ctx, cap);
  auto control = std::make_shared<ProcessControl>();
  // A stop that came first keeps cargo from starting at all.
  std::stop_callback on_stop(stop, [control] { control->stop(); });
  ProcessSpec spec;
  spec.program = "cargo";
  spec.args = cargo_arguments(read_manifest_text(*folder / "Cargo.toml"));
  if (work.build_only && spec.args.front() == "run") spec.args.front() = "build";
  if (work.release_build) spec.args = {"build", "--release"};
  spec.working_directory = *folder;
  spec.on_output = [&live](OutputStream stream, std::string_view bytes) { live.add(stream, bytes); };
  spec.on_tick = [&live] { live.tick(); };
  spec.control = control;
  // The result text holds both streams; together they stay within the cap.
  spec.max_kept_bytes = std::max<std::size_t>(cap / 2, 1);
  const auto run = run_process(spec);
  if (run && run->stopped) {
    // What was shown stays where it is: a copy would double what the log costs.
    live.end_with_line("⏹ Stopped.");
    return {std::nullopt, nullptr, "⏹ Build stopped"};
  }
  std::string text = cargo_result_text(run);
  std::optional<BuildResult> result;
  if (run) {
    // Only cargo's own stream: under `cargo run` the program's output is
    // not the compiler's, however much it looks like it.
    const std::string cargo_text = log_text_of(run->err);
    result = read_build_result(cargo_text, *folder, kMaxBuiltFile);
    result->succeeded = run->status.success();
    if (!run->status.success()) result->setup_error = classify_setup_error(cargo_text, work.hal_path);
  } else if (run.error().message == system_error_text(ENOENT)) {
    result.emplace();
    result->folder = *folder;
    result->setup_error = cargo_missing_error();
  }
  if (result && result->setup_error) {
    if (!text.empty() && !text.ends_with('\n')) text += '\n';
    text += result->setup_error->text;
  }
  std::string summary;
  if (result && result->setup_error)
    summary = first_line(result->setup_error->text);
  else if (run)
    summary = build_summary(run->status.success(), result->report);
  else
    summary = first_line(text);
  std::shared_ptr<const BuildResult> shared;
  if (result) shared = std::make_shared<const BuildResult>(std::move(*result));
  return {std::move(text), std::move(shared), std::move(summary), run && run->status.success()};
}

}  // namespace

BuildOutcome run_cargo_worker(const CargoWork& work, std::stop_token stop) {
  Ending ending;
  try {
    ending = build_or_run(work, stop);
  } catch (const std::exception& e) {
    ending = {std::string("❌ ") + e.what(), nullptr, std::string("❌ ") + e.what()};
  } catch (...) {
    ending = {"❌ The cargo run ended with an unknown failure.", nullptr, "❌ The cargo run ended with an unknown failure."};
  }
  try {
    if (ending.text) work.cells.output.set(std::move(*ending.text));
  } catch (...) {
    // Only a broken lock or no memory can fail here; the outcome must still
    // reach the runner, which clears busy.
  }
  return {0, std::move(ending.result), std::move(ending.summary), ending.succeeded};
}

std::string build_summary(std::optional<bool> exit_ok, const DiagnosticReport& report) {
  const auto count = [](int n, const char* one) {
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
  };
  std::string warnings = report.warnings > 0 ? ", " + count(report.warnings, "warning") : "";
  if (!exit_ok) return "⏹ Build stopped";
  if (report.errors > 0) return "❌ Build failed: " + count(report.errors, "error") + warnings;
  if (!*exit_ok) return "❌ cargo ended with a failure: see the output" + warnings;
  return "✅ Build finished" + (report.warnings > 0 ? " with " + count(report.warnings, "warning") : std::string());
}

}  // namespace oak::build
