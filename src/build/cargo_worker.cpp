#include <algorithm>

#include "build/cargo_job.hpp"
#include "build/cargo_texts.hpp"
#include "build/live_log.hpp"
#include "build/manifest_search.hpp"

namespace oak::build {
namespace {

// Larger sources are not kept for following diagnostics through edits.
constexpr std::uint64_t kMaxBuiltFile = 32u << 20;

// The final text of the log; none when the log holds it already.
std::optional<std::string> build_or_run(const CargoWork& work) {
  auto folder = find_manifest_folder(work.path);
  if (!folder) {
    folder = auto_manifest_folder(work.path);
    // A failed write is left for cargo itself to report.
    if (folder) write_auto_manifest(*folder);
  }
  if (!folder) return no_manifest_text(work.path);

  LiveLog live(work.output, work.ctx, work.max_log_bytes);
  ProcessSpec spec;
  spec.program = "cargo";
  spec.args = cargo_arguments(read_manifest_text(*folder / "Cargo.toml"));
  spec.working_directory = *folder;
  spec.on_output = [&live](OutputStream stream, std::string_view bytes) { live.add(stream, bytes); };
  spec.on_tick = [&live] { live.tick(); };
  spec.control = work.job->process;
  // The result text holds both streams; together they stay within the cap.
  spec.max_kept_bytes = std::max<std::size_t>(work.max_log_bytes / 2, 1);
  const auto run = run_process(spec);
  if (run && run->stopped) {
    // What was shown stays where it is: a copy would double what the log costs.
    live.end_with_line("⏹ Stopped.");
    return std::nullopt;
  }
  std::string text = cargo_result_text(run);
  if (run) work.job->result = std::make_shared<const BuildResult>(read_build_result(text, *folder, kMaxBuiltFile));
  return text;
}

}  // namespace

void finish_cargo_work(const CargoWork& work, std::optional<std::string> text) {
  if (text) work.output.set(std::move(*text));
  work.job->finished = true;
  work.busy.set(false);
  if (work.ctx) work.ctx->request_repaint();
}

void run_cargo_worker(const CargoWork& work) {
  std::optional<std::string> text;
  try {
    text = build_or_run(work);
  } catch (const std::exception& e) {
    text = std::string("❌ ") + e.what();
  } catch (...) {
    text = "❌ The cargo run ended with an unknown failure.";
  }
  try {
    finish_cargo_work(work, std::move(text));
  } catch (...) {
    // Only a broken lock can fail here; busy must still clear.
    work.job->finished = true;
    work.busy.set(false);
  }
}

}  // namespace oak::build
