#include <gtest/gtest.h>

#include <algorithm>

#include "app/my_app.hpp"
#include "app/ui/output_view.hpp"
#include "support/gui/harness.hpp"
#include "ui/fonts.hpp"
#include "ui/frame_digest.hpp"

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
  for (const char* label : {"⚙️ Settings", "Dark Theme", "Auto-Scroll Output", "🖥 Terminal Output", "❌"})
    EXPECT_TRUE(h.exists(label)) << label;
  EXPECT_TRUE(h.status_shows("Idle"));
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
    EXPECT_FLOAT_EQ(app.bottom_views.find<ui::OutputView>()->state.text_height, c.lines * line) << c.log;
    EXPECT_EQ(app.output.get(), c.log);
  }
}

// The window sleeps between a blink's phase changes: the pointer over the
// focused prompt is an I-beam for the first half of each second and an
// arrow for the second, and each frame drawn shows the other shape.
TEST(AppShell, PointerBlinksWhileThePromptHasFocusWakingOnlyForItsChanges) {
  MyApp app;
  GuiHarness h(app);
  h.frame();
  app.prompt_focused = true;
  int ibeam = 0, arrow = 0;
  ImGuiMouseCursor previous = ImGuiMouseCursor_None;
  const int frames = h.frames_on_demand(10.0, [&] {
    const double phase = ImGui::GetTime() - static_cast<long>(ImGui::GetTime());
    const ImGuiMouseCursor expected = phase < 0.5 ? ImGuiMouseCursor_TextInput : ImGuiMouseCursor_Arrow;
    EXPECT_EQ(ImGui::GetMouseCursor(), expected) << "at " << ImGui::GetTime();
    EXPECT_NE(ImGui::GetMouseCursor(), previous) << "a frame that changed nothing, at " << ImGui::GetTime();
    previous = ImGui::GetMouseCursor();
    (expected == ImGuiMouseCursor_TextInput ? ibeam : arrow)++;
  });
  EXPECT_LE(frames, 21);
  EXPECT_GE(ibeam, 9);
  EXPECT_GE(arrow, 9);
  app.prompt_focused = false;
  EXPECT_EQ(h.frames_on_demand(10.0), 1) << "the blink kept waking the window after the prompt lost focus";
}

// With its caret blinking too, the focused prompt still wakes the window only
// where the pointer or the caret changes: at most four times a second.
TEST(AppShell, FocusedPromptWithABlinkingCaretSleepsBetweenChanges) {
  MyApp app;
  GuiHarness h(app);
  h.frame();
  ImGui::GetIO().ConfigInputTextCursorBlink = true;
  h.click("##prompt");
  ASSERT_TRUE(app.prompt_focused);
  const int frames = h.frames_on_demand(10.0);
  EXPECT_LE(frames, 40);
  // Ten seconds hold 20 pointer changes and 16 of the caret, some together.
  EXPECT_GE(frames, 25);
}

// The window skips rendering a frame whose digest equals the last one's, so
// the digest must tell apart every visible change and nothing else.
TEST(AppShell, FrameDigestChangesWithWhatIsDrawnAndOnlyWithIt) {
  MyApp app;
  GuiHarness h(app);
  h.frames(3);
  const auto digest = [] { return ui::frame_digest(*ImGui::GetDrawData()); };
  const std::uint64_t idle = digest();
  h.frame();
  EXPECT_EQ(digest(), idle) << "an unchanged frame must not be rendered again";

  // The pointer blink changes the pointer's shape, which is not drawn.
  app.prompt_focused = true;
  h.frame();
  EXPECT_EQ(digest(), idle);
  app.prompt_focused = false;

  app.prompt = "x";
  h.frame();
  const std::uint64_t typed = digest();
  EXPECT_NE(typed, idle);

  app.show_terminal = false;
  h.frame();
  EXPECT_NE(digest(), typed);
}

}  // namespace
}  // namespace oak
