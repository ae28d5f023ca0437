#include "tooling/gpio_generator.hpp"

#include <exception>
#include <utility>

#include "platform/process.hpp"
#include "platform/process_report.hpp"
#include "util/terminal_escapes.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFailedToGenerate = "❌ Failed to generate GPIO template: ";
constexpr std::string_view kGenerationFailed = "❌ Generation failed.";

void report(const GpioJob& job, std::string log, std::string_view status) {
  job.output.set(std::move(log));
  job.status.set(std::string(status));
}

void run_generation(const GpioJob& job) {
  if (job.template_url.empty()) {
    report(job,
           std::string(kFailedToGenerate) +
               "the setting gpio_template_url is not set (put it in settings.toml or "
               "OAKBENCH_GPIO_TEMPLATE_URL)",
           kGenerationFailed);
    return;
  }

  ProcessSpec spec;
  spec.program = "cargo";
  spec.args = gpio_generate_args(job);
  spec.working_directory = job.base_folder;
  // A template tool that prints without end must not take the memory.
  spec.max_kept_bytes = kKeptToolOutput;

  auto run = run_process(spec);
  if (!run) {
    report(job, std::string(kFailedToGenerate) + run.error().message, kGenerationFailed);
    return;
  }

  const ExitStatus& exit = run->status;
  const std::string header =
      tool_output_header(exit.success() ? "GPIO template generated" : "GPIO template generation failed", exit);
  report(job, header + log_text_of(run->out) + "\n⚠️ Errors:\n" + log_text_of(run->err),
         exit.success() ? "✅ GPIO project created." : kGenerationFailed);

  // A failed run may still have left a project folder behind; it belongs in
  // the tree either way, so the user can look at it.
  std::error_code ec;
  if (fs::exists(job.project_path, ec))
    job.open_folders.with([&](std::vector<fs::path>& folders) { folders.push_back(job.project_path); });
}

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The pin number after `word` at `at` ("pin", "gpio"): blanks, '#', ':' or
// '=' may stand between; none when no digit follows or the word is part of
// a longer one ("spin", "pins").
std::optional<std::string> number_after(std::string_view lower, std::size_t at, std::string_view word) {
  if (at > 0 && is_ascii_alnum(lower[at - 1])) return std::nullopt;
  std::size_t i = at + word.size();
  while (i < lower.size() && (lower[i] == ' ' || lower[i] == '#' || lower[i] == ':' || lower[i] == '=')) ++i;
  const std::size_t digits = i;
  while (i < lower.size() && lower[i] >= '0' && lower[i] <= '9') ++i;
  if (i == digits || (i < lower.size() && is_ascii_alnum(lower[i]))) return std::nullopt;
  std::string_view number = lower.substr(digits, i - digits);
  while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
  return std::string(number);
}

}  // namespace

std::optional<std::string> pin_named_in(std::string_view prompt) {
  std::string lower(prompt);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The first word that names a number wins, in the prompt's own order.
  for (std::size_t at = 0; at < lower.size(); ++at)
    for (const std::string_view word : {std::string_view("pin"), std::string_view("gpio")})
      if (std::string_view(lower).substr(at).starts_with(word))
        if (auto number = number_after(lower, at, word)) return "pin" + *number;
  return std::nullopt;
}

// A pin of "pin13" becomes the single argument "pin_num=pin13"; no shell splits it, so spaces in a
// name survive.
std::vector<std::string> gpio_generate_args(const GpioJob& job) {
  return {"generate", "--git", job.template_url, "--name", job.name, "--define", "pin_num=" + job.pin, "--force"};
}

void generate_gpio_project(GpioJob job) {
  // An exception leaving a detached thread's function would terminate the whole program. The
  // handlers report inside their own try because building the message allocates and may throw
  // again.
  try {
    run_generation(job);
  } catch (const std::exception& e) {
    try {
      report(job, "❌ " + std::string(e.what()), kGenerationFailed);
    } catch (...) {
      // Out of memory while reporting: nothing more can be said.
    }
  } catch (...) {
    try {
      report(job, "❌ GPIO template generation stopped by an unknown error", kGenerationFailed);
    } catch (...) {
    }
  }
  if (job.ctx) job.ctx->request_repaint();
}

GpioJob gpio_job_for(std::string name, std::string pin, std::string template_url, const LogCell& output,
                     const SharedCell<std::string>& status, const SharedCell<std::vector<fs::path>>& open_folders,
                     GuiContextHandle ctx) {
  const fs::path base_folder = open_folders.with(
      [](const std::vector<fs::path>& folders) { return folders.empty() ? fs::path("Rust_Project") : folders.front(); });
  // Joining an empty name would add a trailing separator, and the tree would
  // show that folder without a name.
  fs::path project_path = name.empty() ? base_folder : base_folder / name;
  return GpioJob{
      .name = std::move(name),
      .pin = std::move(pin),
      .base_folder = base_folder,
      .project_path = std::move(project_path),
      .template_url = std::move(template_url),
      .output = output,
      .status = status,
      .open_folders = open_folders,
      .ctx = std::move(ctx),
  };
}

std::shared_ptr<JobHandle> start_gpio_generation(JobRunner& jobs, GpioJob job) {
  // The log and status are the whole of the result; nothing waits for an outcome.
  auto work = [job](std::stop_token) {
    generate_gpio_project(job);
    return Ok{};
  };
  auto no_thread = [job] {
    report(job, std::string(kFailedToGenerate) + "no thread could be started for it", kGenerationFailed);
    if (job.ctx) job.ctx->request_repaint();
    return Ok{};
  };
  return jobs.start<Ok>(std::move(work), nullptr, {}, std::move(no_thread));
}

}  // namespace oak
