#include <asio/post.hpp>

#include "app/my_app.hpp"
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

  RequestTask task{
      .prompt = std::move(prompt_copy),
      .server_url = settings.model_server_url,
      .connect_timeout_seconds = settings.connect_timeout_seconds,
      .idle_timeout_seconds = settings.idle_timeout_seconds,
      .status = status,
      .output = output,
      .open_folders = open_folders,
      .busy = busy,
      .ctx = ctx,
      .abort = codegen_abort,
  };
  asio::post(runtime, [task = std::move(task)] { run_request(task); });
}

}  // namespace oak
