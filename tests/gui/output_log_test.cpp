// The output log as a user reads it: selecting and copying its text, and
// following a log that grows while it streams.
#include <gtest/gtest.h>

#include <string>

#include "app/my_app.hpp"
#include "app/ui/output_view.hpp"
#include "support/gui/harness.hpp"
#include "ui/fonts.hpp"

namespace oak {
namespace {

using testing::GuiHarness;

class OutputLog : public ::testing::Test {
 protected:
  // app is declared before h and so is built first; the harness takes it by reference.
  OutputLog() : h(app) {
    app.auto_scroll = false;  // the first line stays in view
  }

  // Where byte `column` of line `line` of the log is drawn (ASCII lines).
  ImVec2 at(int line, int column) const {
    // Needs a frame in which the log was drawn, as its rectangle comes from there.
    const auto log = h.find("##output");
    const ImFont* mono = ui::font(ui::FontRole::Mono);
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    const float cell = mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0, "m").x;
    return ImVec2(log->rect.Min.x + pad.x + cell * static_cast<float>(column) + 1.0f,
                  log->rect.Min.y + pad.y + mono->FontSize * (static_cast<float>(line) + 0.5f));
  }

  void drag(ImVec2 from, ImVec2 to) {
    ImGuiIO& io = ImGui::GetIO();
    h.move_mouse(from);
    io.MouseDown[0] = true;
    h.frame();
    // A stop halfway gives a movement with the button held before the end point is reached.
    h.move_mouse(ImVec2((from.x + to.x) / 2, (from.y + to.y) / 2));
    h.move_mouse(to);
    io.MouseDown[0] = false;
    h.frame();
  }

  std::string copied() {
    // Emptied first, so a copy that does nothing returns "" and not the previous result.
    h.clipboard().clear();
    h.press(ImGuiKey_C, true);
    return h.clipboard();
  }

  MyApp app;
  GuiHarness h;
};

TEST_F(OutputLog, DragDoubleClickAndSelectAllCopyWhatTheyCover) {
  app.output.set("alpha beta\rgamma delta\r\nlast");
  h.frames(2);
  // From before "beta" on line 0 to after "ga" on line 1.
  drag(at(0, 6), at(1, 2));
  EXPECT_EQ(copied(), "beta\nga");

  h.double_click_at(at(1, 8));
  EXPECT_EQ(copied(), "delta");

  h.press(ImGuiKey_A, true);
  // A lone carriage return counts as a line break and is copied as "\n", while "\r\n" is copied
  // unchanged.
  EXPECT_EQ(copied(), "alpha beta\ngamma delta\r\nlast");
  EXPECT_EQ(app.output.get(), "alpha beta\rgamma delta\r\nlast") << "the log itself is never changed";
}

TEST_F(OutputLog, AStreamingLogFollowsItsEndAndShowsEveryPiece) {
  app.auto_scroll = true;
  app.output.set("start\n");
  h.frames(2);
  std::string expected = "start\n";
  for (int i = 0; i < 200; ++i) {
    // Pieces 0, 3, 6 and so on end in a lone carriage return, which must still start a new line.
    const std::string piece = "line " + std::to_string(i) + (i % 3 == 0 ? "\r" : "\n");
    app.output.append(piece);
    expected += piece;
    h.frame();
  }
  const ImGuiWindow* scroll = nullptr;
  for (ImGuiWindow* w : h.context()->Windows)
    if (std::string_view(w->Name).find("terminal_output_scroll") != std::string_view::npos) scroll = w;
  ASSERT_NE(scroll, nullptr);
  h.frame();
  EXPECT_GT(scroll->ScrollMax.y, 0.0f) << "the log is longer than its view";
  const float line = ui::font(ui::FontRole::Mono)->FontSize;
  EXPECT_GE(scroll->Scroll.y, scroll->ScrollMax.y - line) << "the view follows the end";
  // "start" and 200 pieces make 201 lines; the empty line after the last break is not counted.
  EXPECT_FLOAT_EQ(app.bottom_views.find<ui::OutputView>()->state.text_height, 201 * line);

  // The click gives the log the focus that Ctrl+A and Ctrl+C need.
  h.click_at(scroll->InnerRect.GetCenter());
  h.press(ImGuiKey_A, true);
  std::string shown = expected;
  for (char& c : shown)
    if (c == '\r') c = '\n';
  EXPECT_EQ(copied(), shown);
}

}  // namespace
}  // namespace oak
