#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/my_app.hpp"
#include "support/model_server.hpp"
#include "support/temp_dir.hpp"
#include "util/text.hpp"

namespace oak {

// How the loopback server carries line breaks: as CR inside payloads.
inline std::string as_received(std::string text) {
  std::replace(text.begin(), text.end(), '\n', '\r');
  return text;
}

// The status after a generation wrote a folder's first program, which
// brings the board's nine project files along.
inline std::string first_program_status(const std::filesystem::path& main_rs) {
  return "✅ Code written to " + path_display(main_rs) + " and wrote 9 of the board's files";
}

// One application, one project folder and a GUI context that records what
// the output log held at every repaint request.
class CodegenRequest : public ::testing::Test {
 protected:
  Settings settings_for(const std::string& url, double idle_timeout_seconds = 20, const std::string& protocol = "oakbench") {
    Settings settings;
    settings.model_server_url = url;
    settings.model_server_protocol = protocol;
    if (protocol != "oakbench") settings.model = "oakbench-demo";
    settings.connect_timeout_seconds = 5;
    settings.idle_timeout_seconds = idle_timeout_seconds;
    return settings;
  }

  void start(const std::string& url, const std::string& prompt_text, double idle_timeout_seconds = 20) {
    start(settings_for(url, idle_timeout_seconds), prompt_text);
  }

  void start(const Settings& settings, const std::string& prompt_text) {
    if (!app) {
      app = std::make_unique<MyApp>(settings);
      app->open_folders.set(folders);
      app->output.set("previous output");
      ctx->set_waker([this, output = app->output] {
        std::lock_guard lock(seen_mutex);
        if (seen_outputs.empty() || seen_outputs.back() != output.get()) seen_outputs.push_back(output.get());
      });
    }
    app->prompt = prompt_text;
    codegen::run_task(app->request_wiring(), ctx, app->prompt, app->gpio_dialog_opening());
  }

  void finish() {
    ASSERT_TRUE(oak::testing::wait_while([this] { return app->busy.get(); }))
        << "the request did not end; status: " << app->status.get();
  }

  std::vector<std::string> outputs_seen() {
    std::lock_guard lock(seen_mutex);
    return seen_outputs;
  }

  oak::testing::TempDir dir;
  std::filesystem::path project = dir / "project";
  std::vector<std::filesystem::path> folders{project};
  std::filesystem::path main_rs = project / "src" / "main.rs";
  GuiContextHandle ctx = std::make_shared<GuiContext>();
  std::mutex seen_mutex;
  std::vector<std::string> seen_outputs;
  // Last, so it goes first: its worker may still be in the repaint callback,
  // which uses the members above.
  std::unique_ptr<MyApp> app;
};

}  // namespace oak
