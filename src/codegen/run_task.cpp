#include "codegen/run_task.hpp"

#include "codegen/code_file.hpp"
#include "codegen/codegen_actions.hpp"
#include "codegen/request_task.hpp"
#include "util/text.hpp"

namespace oak::codegen {

void run_task(const RequestWiring& wiring, const GuiContextHandle& ctx, const std::string& prompt,
              bool& show_gpio_dialog) {
  wiring.status.set("🔁 Sending prompt...");
  if (to_lower_unicode(prompt).find("gpio") != std::string::npos) {
    show_gpio_dialog = true;
    ctx->request_repaint();
    return;
  }
  send_prompt(wiring, ctx, prompt);
}

RequestTask request_task_for(const RequestWiring& wiring, const GuiContextHandle& ctx, std::string text) {
  const Settings& settings = wiring.settings;
  return RequestTask{
      .request = {.prompt = std::move(text),
                  .model = settings.model,
                  .system_prompt = settings.system_prompt,
                  .temperature = settings.temperature},
      .protocol = protocol_of(settings),
      .access = server_access(settings),
      .connect_timeout_seconds = settings.connect_timeout_seconds,
      .idle_timeout_seconds = settings.idle_timeout_seconds,
      .max_generation_seconds = settings.max_generation_seconds,
      .max_answer_bytes = static_cast<std::size_t>(settings.max_answer_bytes),
      .target = code_target(wiring.open_folders.get()),
      .history_root = settings.state_directory.empty() ? std::filesystem::path()
                                                       : settings.state_directory / "history",
      .status = wiring.status,
      .output = wiring.output,
      .conversations = wiring.state.conversations,
      .ctx = ctx,
  };
}

void send_prompt(const RequestWiring& wiring, const GuiContextHandle& ctx, std::string text,
                 std::string history_note) {
  wiring.status.set("🔁 Sending prompt...");
  RequestTask task = request_task_for(wiring, ctx, std::move(text));
  task.history_note = std::move(history_note);
  // The queue is drained by the window that owns these tabs, and dies with it.
  std::vector<Tab>& tabs = wiring.open_tabs;
  CodeReview& review = wiring.state.review;
  const SharedCell<std::string> status = wiring.status;
  wiring.state.generation = wiring.jobs.start<GenerationOutcome>(
      [task = std::move(task)](std::stop_token stop) { return run_request(task, stop); },
      [&tabs, &review](const GenerationOutcome& outcome) {
        if (!outcome.landed) return;
        take_landed_code(tabs, *outcome.landed);
        if (outcome.landed->before) review.open(outcome.landed->file, *outcome.landed->before, outcome.landed->text);
      },
      {.busy = wiring.busy},
      [status] {
        GenerationOutcome outcome{GenerationOutcome::Kind::failed, "❌ Code generation could not start a thread", {}};
        status.set(outcome.status);
        return outcome;
      });
}

}  // namespace oak::codegen
