/*
 * Starts a code generation from a prompt, or opens the GPIO dialog when the prompt is about GPIO.
 * A request is first gathered into a RequestTask on the calling side, then run_request works on it
 * inside a job, reporting through shared cells. Its outcome comes back to a second callback that
 * updates the tabs, the project-files listener and the review, in that order.
 */
#include "codegen/run_task.hpp"

#include "codegen/code_file.hpp"
#include "codegen/codegen_actions.hpp"
#include "codegen/request_task.hpp"
#include "tooling/gpio_generator.hpp"
#include "util/text.hpp"

namespace oak::codegen {

bool open_gpio_dialog_for(const std::string& prompt, const GpioDialogOpening& gpio,
                          const SharedCell<std::string>& status, const GuiContextHandle& ctx) {
  // A plain substring test on the lowered text, so "GPIO 5" matches and so does "gpio" inside a
  // longer word.
  if (to_lower_unicode(prompt).find("gpio") == std::string::npos) return false;
  gpio.show = true;
  // A prompt that names no pin leaves the field's present content alone.
  if (auto pin = pin_named_in(prompt)) gpio.pin = std::move(*pin);
  // Nothing is sent: the dialog waits for the user.
  status.set("🔌 GPIO project: choose a name and pin");
  if (ctx) ctx->request_repaint();
  return true;
}

void run_task(const RequestWiring& wiring, const GuiContextHandle& ctx, const std::string& prompt,
              const GpioDialogOpening& gpio) {
  if (open_gpio_dialog_for(prompt, gpio, wiring.status, ctx)) return;
  send_prompt(wiring, ctx, prompt);
}

RequestTask request_task_for(const RequestWiring& wiring, const GuiContextHandle& ctx, std::string text) {
  const Settings& settings = wiring.settings;
  // The target is worked out here, once, from the folders open now: opening another folder while
  // the answer streams does not redirect the code.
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
      .project_files_for_new_program = true,
      .hal_path = settings.hal_path,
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
  std::optional<std::size_t>& active = wiring.active_tab;
  CodeReview& review = wiring.state.review;
  // The callbacks outlive this call, so they capture this handle and the references above rather
  // than `wiring` itself.
  const SharedCell<std::string> status = wiring.status;
  const std::uint64_t max_open_bytes = wiring.settings.max_open_bytes;
  wiring.state.generation = wiring.jobs.start<GenerationOutcome>(
      [task = std::move(task)](std::stop_token stop) { return run_request(task, stop); },
      [&tabs, &active, &review, max_open_bytes, status, files_written = wiring.project_files_written](
          const GenerationOutcome& outcome) {
        // A failed, stopped or cut-off generation lands nothing, and its message is already in the
        // status.
        if (!outcome.landed) return;
        show_landed_code(tabs, active, *outcome.landed, max_open_bytes, status);
        if (outcome.landed->project_files && files_written) files_written(*outcome.landed->project_files);
        // For a new file `before` is an empty text, so the review still opens. It is unset when an
        // existing file was replaced with no history kept, and then there is nothing to compare
        // with.
        if (outcome.landed->before) review.open(outcome.landed->file, *outcome.landed->before, outcome.landed->text);
      },
      {.busy = wiring.busy},
      [status] {
        // run_request, which otherwise sets the final status, never ran in this case, so the
        // message is set here.
        GenerationOutcome outcome{GenerationOutcome::Kind::failed, "❌ Code generation could not start a thread", {}};
        status.set(outcome.status);
        return outcome;
      });
}

}  // namespace oak::codegen
