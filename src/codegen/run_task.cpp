#include <asio/post.hpp>

#include "app/my_app.hpp"
#include "codegen/code_file.hpp"
#include "codegen/request_task.hpp"
#include "util/text.hpp"

namespace oak {

void MyApp::run_task(const GuiContextHandle& ctx) {
  std::string prompt_copy = prompt;
  busy.set(true);
  status.set("🔁 Sending prompt...");

  if (to_lower_unicode(prompt_copy).find("gpio") != std::string::npos) {
    show_gpio_dialog = true;
    ctx->request_repaint();
    busy.set(false);
    return;
  }
  send_prompt(ctx, std::move(prompt_copy));
}

void MyApp::send_prompt(const GuiContextHandle& ctx, std::string prompt_copy) {
  busy.set(true);
  status.set("🔁 Sending prompt...");
  codegen.current = std::make_shared<GenerationControl>();
  RequestTask task{
      .request = {.prompt = std::move(prompt_copy),
                  .model = settings.model,
                  .system_prompt = settings.system_prompt,
                  .temperature = settings.temperature},
      .protocol = protocol_of(settings),
      .access = server_access(settings),
      .connect_timeout_seconds = settings.connect_timeout_seconds,
      .idle_timeout_seconds = settings.idle_timeout_seconds,
      .max_generation_seconds = settings.max_generation_seconds,
      .max_answer_bytes = static_cast<std::size_t>(settings.max_answer_bytes),
      .target = code_target(open_folders.get()),
      .history_root = settings.state_directory.empty() ? std::filesystem::path()
                                                       : settings.state_directory / "history",
      .status = status,
      .output = output,
      .busy = busy,
      .conversations = codegen.conversations,
      .landed = codegen.landed,
      .ctx = ctx,
      .control = codegen.current,
      .closing = codegen.closing,
  };
  asio::post(runtime, [task = std::move(task)] { run_request(task); });
}

}  // namespace oak
