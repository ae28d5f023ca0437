/*
 * Checks where the panels end up, first as plain arithmetic and then in a drawn window. The table
 * test hands sizes and limits straight to layout_panels() and needs no application. The window
 * tests fill a MyApp, run frames through GuiHarness and then measure the toolkit's windows or the
 * items drawn in them. The lookup helpers skip inactive windows, so frames must run before a
 * lookup, and again after the state has changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/my_app.hpp"
#include "app/ui/panel_layout.hpp"
#include "support/gui/harness.hpp"

namespace oak {
namespace {

using testing::GuiHarness;

// The toolkit keeps windows in its list after they stop being drawn, so the name alone is not
// enough and the active flag is tested too. A window that is not shown gives null.
ImGuiWindow* window_named(const GuiHarness& h, std::string_view name) {
  for (ImGuiWindow* w : h.context()->Windows)
    if (w->Active && std::string_view(w->Name) == name) return w;
  return nullptr;
}

// The toolkit names a child "parent/child_ID".
ImGuiWindow* child_named(const GuiHarness& h, std::string_view parent, std::string_view child) {
  // The ID at the end is computed by the toolkit, so the name is compared up to the underscore
  // before it, as in "central_panel/editor_scroll_".
  const std::string prefix = std::string(parent) + "/" + std::string(child) + "_";
  for (ImGuiWindow* w : h.context()->Windows)
    if (w->Active && std::string_view(w->Name).starts_with(prefix)) return w;
  return nullptr;
}

// Half a pixel of slack on each side absorbs rounding: an item ending at 600.4 still counts as
// inside an area ending at 600.
bool inside(const ImRect& outer, const ImRect& inner) {
  return inner.Min.x >= outer.Min.x - 0.5f && inner.Min.y >= outer.Min.y - 0.5f &&
         inner.Max.x <= outer.Max.x + 0.5f && inner.Max.y <= outer.Max.y + 0.5f;
}

std::string long_text(int lines) {
  std::string text;
  // Each line ends in a newline; two lines give "let value_number_0 = 1;" and "let value_number_1
  // = 1;".
  for (int i = 0; i < lines; ++i) text += "let value_number_" + std::to_string(i) + " = 1;\n";
  return text;
}

TEST(PanelLayout, KeepsTheCentralPanelItsRoomAndTheStatusBarAlongTheBottom) {
  const ui::PanelLimits limits{.min_side = 140, .min_bottom = 90, .min_central_width = 330, .min_central_height = 360};
  struct Case {
    const char* name;
    ImVec2 display;
    // In the order the rows use: the height taken at the top, left width, right width, bottom
    // height, status bar height.
    ui::PanelSizes sizes;
    float left, right, bottom;
  };
  // At 800x600 the sides may share 800 - 330 = 470 and the bottom panel may have 600 - 22 - 24 -
  // 360 = 194. Sides of 400 and 240 are too wide: the left one shrinks to 240 first, then both
  // give way equally to 235. At a width of 500 just 170 would be left, so both stop at their floor
  // of 140 and the central panel falls below its 330.
  const Case cases[] = {
      {"room for all", {1280, 800}, {22, 200, 240, 220, 24}, 200, 240, 220},
      {"800x600 keeps the sizes", {800, 600}, {22, 200, 240, 180, 24}, 200, 240, 180},
      {"800x600 shortens the bottom panel", {800, 600}, {22, 200, 240, 220, 24}, 200, 240, 194},
      {"the wider side gives first", {800, 600}, {22, 400, 240, 100, 24}, 235, 235, 100},
      {"both sides down to their floor", {500, 600}, {22, 300, 300, 100, 24}, 140, 140, 100},
      {"no bottom panel", {800, 600}, {22, 200, 240, 0, 24}, 200, 240, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::PanelRects r = ui::layout_panels(c.display, c.sizes, limits);
    EXPECT_FLOAT_EQ(r.left.GetWidth(), c.left);
    EXPECT_FLOAT_EQ(r.right.GetWidth(), c.right);
    EXPECT_FLOAT_EQ(r.bottom.GetHeight(), c.bottom);
    EXPECT_EQ(r.status.Min.y, c.display.y - 24);
    EXPECT_EQ(r.status.GetWidth(), c.display.x);
    EXPECT_EQ(r.left.Max.y, r.status.Min.y);
    EXPECT_EQ(r.right.Max.y, r.status.Min.y);
    EXPECT_EQ(r.bottom.Max.y, r.status.Min.y);
    // With a bottom height of 0, the panel's top and bottom edges coincide, so this makes the
    // central panel reach down to the status bar.
    EXPECT_EQ(r.central.Max.y, r.bottom.Min.y);
    EXPECT_EQ(r.central.Min.x, r.left.Max.x);
    EXPECT_EQ(r.central.Max.x, r.right.Min.x);
  }
}

// At 800x600 nothing of the central panel is cut off: the prompt's buttons
// are inside it, the editor shows ten lines and is the only area that
// scrolls.
TEST(WindowLayout, At800x600NothingIsClippedAndOnlyTheEditorScrolls) {
  MyApp app;
  app.documents.open_tabs = {{"/p/main.rs", long_text(300)}};
  app.documents.active_tab = 0;
  GuiHarness h(app, ImVec2(800, 600));
  h.frames(4);
  ImGuiWindow* central = window_named(h, "central_panel");
  ASSERT_NE(central, nullptr);
  EXPECT_FALSE(central->ScrollbarX);
  EXPECT_FALSE(central->ScrollbarY);
  // A missing scroll bar alone would not show that everything fits; a scroll range of zero does.
  EXPECT_EQ(central->ScrollMax.y, 0.0f);
  for (const char* button : {"Run Prompt", "🛠 Run & Fix", "[X]"}) {
    const auto item = h.find(button);
    ASSERT_TRUE(item) << button;
    EXPECT_TRUE(inside(central->InnerRect, item->rect)) << button;
  }
  ImGuiWindow* editor = child_named(h, "central_panel", "editor_scroll");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(inside(central->InnerRect, editor->Rect()));
  // Ten lines at 14 pixels each, so at least 140 pixels of visible text area.
  EXPECT_GE(editor->InnerRect.GetHeight(), 10 * 14.0f);
  EXPECT_GT(editor->ScrollMax.y, 0.0f) << "300 lines need the editor's scroll bar";
  const auto status = h.find("Idle");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->window, "status_bar");
  EXPECT_GT(status->rect.Min.y, 600 - 30);
}

TEST(WindowLayout, ThePromptFieldKeepsItsPlaceWhenATabOpens) {
  MyApp app;
  GuiHarness h(app);
  h.frames(2);
  const auto before = h.find("##prompt");
  ASSERT_TRUE(before);
  app.documents.open_tabs = {{"/p/main.rs", long_text(5)}};
  app.documents.active_tab = 0;
  h.frames(2);
  const auto after = h.find("##prompt");
  ASSERT_TRUE(after);
  // Compared exactly, without slack: opening a tab must not shift the field at all.
  EXPECT_EQ(after->rect.Min.x, before->rect.Min.x);
  EXPECT_EQ(after->rect.Min.y, before->rect.Min.y);
  EXPECT_EQ(after->rect.GetWidth(), before->rect.GetWidth());
}

// Many tabs wrap onto further rows rather than running off the panel.
TEST(WindowLayout, TabsThatDoNotFitTheRowWrap) {
  MyApp app;
  for (int i = 0; i < 6; ++i) app.documents.open_tabs.push_back({"/p/module_number_" + std::to_string(i) + ".rs", ""});
  app.documents.active_tab = 0;
  GuiHarness h(app, ImVec2(800, 600));
  h.frames(3);
  ImGuiWindow* central = window_named(h, "central_panel");
  ASSERT_NE(central, nullptr);
  const auto closes = h.find_all("[X]");
  ASSERT_EQ(closes.size(), 6u);
  float rows = 1;
  for (std::size_t i = 0; i < closes.size(); ++i) {
    EXPECT_TRUE(inside(central->InnerRect, closes[i].rect)) << i;
    // A close button lower than the one before it starts a new row; buttons on the same row share
    // their top edge and add nothing.
    if (i > 0 && closes[i].rect.Min.y > closes[i - 1].rect.Min.y) ++rows;
  }
  EXPECT_GE(rows, 2);
}

// Dragging the edges changes the panels' sizes, never below their minimum
// and never so far that the central panel loses its room.
TEST(WindowLayout, DraggingAPanelsEdgeResizesItWithinItsLimits) {
  MyApp app;
  GuiHarness h(app, ImVec2(1280, 800));
  h.frames(2);
  // Both look the window up again at each call, so they give its size after the latest drag. The
  // named window must be on screen.
  const auto width = [&](const char* name) { return window_named(h, name)->Size.x; };
  const auto height = [&](const char* name) { return window_named(h, name)->Size.y; };
  ASSERT_FLOAT_EQ(width("file_tree"), 200.0f);

  // A drag has to start on the edge itself. The tree starts at x = 0 and is 200 wide, so its edge
  // is at 200, and the next drag starts at 300, where this one leaves it.
  h.drag(ImVec2(200, 400), ImVec2(300, 400));
  EXPECT_NEAR(width("file_tree"), 300.0f, 1.0f);
  h.drag(ImVec2(300, 400), ImVec2(20, 400));
  EXPECT_NEAR(width("file_tree"), 140.0f, 1.0f) << "the tree's minimum";

  const float right = width("settings_panel");
  // The right panel is resized by its left edge, at 1280 minus its width, so moving 60 pixels to
  // the left makes it 60 wider.
  h.drag(ImVec2(1280 - right, 300), ImVec2(1280 - right - 60, 300));
  EXPECT_NEAR(width("settings_panel"), right + 60, 1.0f);
  // This would make the panel 1280 - 100 = 1180 wide. With the tree at 140 and 330 kept for the
  // centre, about 810 is the most it can get.
  h.drag(ImVec2(1280 - right - 60, 300), ImVec2(100, 300));
  EXPECT_GE(width("central_panel"), 330.0f - 1.0f) << "the central panel keeps its room";

  const float bottom = height("terminal_output");
  const ImGuiWindow* log_panel = window_named(h, "terminal_output");
  const float x = log_panel->Pos.x + log_panel->Size.x / 2, y = log_panel->Pos.y;
  // The log panel is resized by its top edge, so dragging down by 50 makes it 50 lower in height.
  h.drag(ImVec2(x, y), ImVec2(x, y + 50));
  EXPECT_NEAR(height("terminal_output"), bottom - 50, 1.0f);
}

}  // namespace
}  // namespace oak
