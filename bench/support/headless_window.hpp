// The whole window without one: the toolkit context with the program's
// fonts, the app, and what its frames need.
#pragma once

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/headless_imgui.hpp"

#include "app/my_app.hpp"
#include "ui/fonts.hpp"

namespace oak::bench {

struct HeadlessWindow {
  HeadlessContext context;  // before the app, which draws into it
  MyApp app;
  const std::shared_ptr<GuiContext> gui = std::make_shared<GuiContext>();
  const FrameHandle frame{build_atlas};

  HeadlessWindow() { ui::configure_fonts(ImGui::GetIO()); }

  // Puts `text` in a new tab, made active.
  void open(const std::filesystem::path& path, std::string text) {
    app.documents.open_tabs.push_back({path, std::move(text)});
    app.documents.active_tab = app.documents.open_tabs.size() - 1;
  }
  void draw(int frames = 1) {
    for (int i = 0; i < frames; ++i) app.update(gui, frame);
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  }
};

}  // namespace oak::bench
