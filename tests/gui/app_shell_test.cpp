#include <gtest/gtest.h>

#include <algorithm>

#include "app/my_app.hpp"
#include "app/ui/fonts.hpp"
#include "support/gui/harness.hpp"

namespace oak {
namespace {

using testing::GuiHarness;

bool has_window(const GuiHarness& h, const std::string& name) {
  const auto names = h.windows();
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(AppShell, DrawsTheFivePanelsWithTheirIds) {
  MyApp app;
  GuiHarness h(app);
  h.frames(2);
  for (const char* id : {"top_panel", "file_tree", "settings_panel", "central_panel", "terminal_output"})
    EXPECT_TRUE(has_window(h, id)) << id;
  const ImGuiWindow* left = ImGui::FindWindowByName("file_tree");
  ASSERT_NE(left, nullptr);
  EXPECT_FLOAT_EQ(left->Size.x, 200.0f);
}

TEST(AppShell, ShowsTheSettingsPanelAndIdleStatusAfterStartUp) {
  MyApp app;
  GuiHarness h(app);
  h.frames(2);
  for (const char* label : {"⚙️ Settings", "Dark Theme", "Auto-Scroll Output", "Status: Idle",
                            "🖥 Terminal Output", "❌"})
    EXPECT_TRUE(h.exists(label)) << label;
}

TEST(AppShell, UntickingDarkThemeGivesLightVisualsInTheSameFrame) {
  MyApp app;
  GuiHarness h(app);
  h.frames(2);
  const ImVec4 dark_bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  h.click("Dark Theme");
  EXPECT_FALSE(app.dark_theme);
  const ImVec4 light_bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  EXPECT_GT(light_bg.x, 0.9f);
  EXPECT_LT(dark_bg.x, 0.2f);
}

TEST(AppShell, CloseButtonHidesTheOutputPanelAndKeepsTheLog) {
  MyApp app;
  app.output.set("build log");
  GuiHarness h(app);
  h.frames(2);
  h.click("❌");
  EXPECT_FALSE(app.show_terminal);
  h.frame();
  EXPECT_FALSE(has_window(h, "terminal_output"));
  EXPECT_FALSE(h.exists("🖥 Terminal Output"));
  EXPECT_EQ(app.output.get(), "build log");
}

TEST(AppShell, TypingIntoTheOutputViewLeavesTheLogUnchanged) {
  MyApp app;
  app.output.set("line one\nline two\n");
  GuiHarness h(app);
  h.frames(2);
  h.click("##output");
  h.type("xyz");
  h.press(ImGuiKey_Backspace);
  h.press(ImGuiKey_Enter);
  h.frame();
  EXPECT_EQ(app.output.get(), "line one\nline two\n");
}

TEST(AppShell, OutputViewBreaksLinesAtLoneCarriageReturnsAndKeepsTheLog) {
  struct Case {
    const char* log;
    int lines;
  };
  const Case cases[] = {
      {"fn main() {\r    loop {}\r}", 3},
      {"a\r\nb", 2},
      {"one\rtwo\r\nthree", 3},
      {"abc", 1},
  };
  for (const Case& c : cases) {
    MyApp app;
    app.output.set(c.log);
    GuiHarness h(app);
    h.frames(2);
    const float line = ui::font(ui::FontRole::Mono)->FontSize;
    EXPECT_FLOAT_EQ(app.output_view.text_height, c.lines * line) << c.log;
    EXPECT_EQ(app.output.get(), c.log);
  }
}

TEST(AppShell, PointerBlinksWhileThePromptHasFocusAndRepaintsStopAfter) {
  MyApp app;
  GuiHarness h(app);
  h.frame();
  app.prompt_focused = true;
  int ibeam = 0, arrow = 0;
  for (int i = 0; i < 60; ++i) {
    (void)h.gui()->take_repaint_request();
    h.frame();
    EXPECT_TRUE(h.gui()->take_repaint_request());
    const double phase = ImGui::GetTime() - static_cast<long>(ImGui::GetTime());
    const ImGuiMouseCursor expected = phase < 0.5 ? ImGuiMouseCursor_TextInput : ImGuiMouseCursor_Arrow;
    EXPECT_EQ(ImGui::GetMouseCursor(), expected) << "at " << ImGui::GetTime();
    (expected == ImGuiMouseCursor_TextInput ? ibeam : arrow)++;
  }
  EXPECT_GT(ibeam, 20);
  EXPECT_GT(arrow, 20);
  app.prompt_focused = false;
  (void)h.gui()->take_repaint_request();
  h.frame();
  EXPECT_FALSE(h.gui()->take_repaint_request());
}

}  // namespace
}  // namespace oak
