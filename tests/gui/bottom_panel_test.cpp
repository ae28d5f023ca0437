// The bottom panel as tabs of views: the log and, once a build has finished,
// its problems; which one a finished build brings forward; and a view that
// the panel learns of only through its list.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/my_app.hpp"
#include "build/build_job.hpp"
#include "support/gui/harness.hpp"
#include "ui/panels.hpp"
#include "ui/view.hpp"

namespace oak {
namespace {

using testing::GuiHarness;

const char kWarningOnly[] = R"(warning: unused variable: `s`
 --> src/main.rs:2:9
  |
2 |     let s = 1;
  |         ^
)";

const char kWithError[] = R"(error[E0425]: cannot find value `x` in this scope
 --> src/main.rs:3:20
  |
3 |     println!("{}", x);
  |                    ^ not found in this scope
)";

const char kOutput[] = "📜 Output";
const char kProblems[] = "⚠ Problems";

// Whether the last frame filled part of `area` in `colour`.
bool filled_in(ImU32 colour, const ImRect& area) {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if (v.col == colour && area.Contains(v.pos)) return true;
  return false;
}

// A view known to the panel only through the list it is added to.
class ProbeView : public ui::View {
 public:
  const char* title() const override { return "Probe View"; }
  ui::Attention attention() override { return std::exchange(next, ui::Attention::none); }
  void draw(const GuiContextHandle&) override {
    ++draws;
    ui::label("probe view content");
  }

  ui::Attention next = ui::Attention::none;
  int draws = 0;
};

class BottomPanel : public ::testing::Test {
 protected:
  BottomPanel() : h(app) {
    app.output.set("build log\n");
    h.frames(2);
  }

  void finish_build(const char* log) {
    app.build.problems.take(
        std::make_shared<const build::BuildResult>(build::read_build_result(log, "/tmp/demo", 1 << 20)));
    // The job's end wakes the window for one frame; the rest only as the
    // window asks, as a window drawn on demand would run them.
    h.frames_on_demand(1.0);
  }

  bool output_shown() const { return h.exists("🖥 Terminal Output") && h.exists("##output") && h.exists("❌"); }
  bool problems_shown() const { return h.exists("🩹 Fix with Model"); }

  MyApp app;
  GuiHarness h;
};

TEST_F(BottomPanel, TheProblemsTabComesWithAFinishedBuildAndEachTabShowsOnlyItsView) {
  EXPECT_TRUE(h.exists(kOutput));
  EXPECT_FALSE(h.exists(kProblems)) << "no build has finished";
  EXPECT_TRUE(output_shown());
  EXPECT_FALSE(problems_shown());

  finish_build(kWarningOnly);
  ASSERT_TRUE(h.exists(kProblems));
  EXPECT_TRUE(output_shown()) << "warnings alone leave the log in front";
  EXPECT_FALSE(problems_shown());

  h.click(kProblems);
  h.frame();
  EXPECT_TRUE(problems_shown());
  EXPECT_TRUE(h.exists("❌ 0 errors  ⚠ 1 warning"));
  EXPECT_FALSE(h.exists("##output")) << "the hidden log is not drawn";
  EXPECT_FALSE(h.exists("🖥 Terminal Output"));

  h.click(kOutput);
  h.frame();
  EXPECT_TRUE(output_shown());
  EXPECT_FALSE(problems_shown());
}

TEST_F(BottomPanel, AFinishedBuildBringsTheProblemsForwardOnlyWhenItHasErrors) {
  const struct {
    const char* log;
    bool problems_in_front;
  } cases[] = {
      {kWithError, true},
      {kWarningOnly, false},
      {"   Compiling demo v0.1.0\n    Finished dev\n", false},
  };
  for (const auto& c : cases) {
    h.click(kOutput);
    finish_build(c.log);
    EXPECT_TRUE(h.exists(kProblems)) << c.log;
    EXPECT_EQ(problems_shown(), c.problems_in_front) << c.log;
    EXPECT_EQ(output_shown(), !c.problems_in_front) << c.log;
  }
  // Once brought forward, the user's choice of tab stands.
  h.click(kOutput);
  h.frames(3);
  EXPECT_TRUE(output_shown());
}

TEST_F(BottomPanel, UnseenWarningsMarkTheProblemsTabUntilItIsShown) {
  finish_build(kWarningOnly);
  const auto plain = [&] {
    const ImRect tab = h.find(kProblems)->rect;
    return filled_in(ImGui::GetColorU32(ImGuiCol_Tab), tab) || filled_in(ImGui::GetColorU32(ImGuiCol_TabUnfocused), tab);
  };
  h.move_mouse(ImVec2(5, 5));  // a hovered tab has its own colour
  h.frame();
  EXPECT_FALSE(plain()) << "the tab is marked";
  h.click(kProblems);
  h.click(kOutput);
  h.move_mouse(ImVec2(5, 5));
  h.frame();
  EXPECT_TRUE(plain()) << "seen, the mark goes";
}

TEST_F(BottomPanel, TheNextBuildTakesTheProblemsTabAwayAndTheLogComesBack) {
  finish_build(kWithError);
  ASSERT_TRUE(problems_shown());
  app.build.problems.clear();
  h.frames(3);
  EXPECT_FALSE(h.exists(kProblems));
  EXPECT_TRUE(output_shown());
}

TEST_F(BottomPanel, AViewAddedToTheListShowsAsATabDrawnOnlyWhenShown) {
  auto& probe = static_cast<ProbeView&>(app.bottom_views.add(std::make_unique<ProbeView>()));
  h.frames(2);
  ASSERT_TRUE(h.exists("Probe View"));
  EXPECT_TRUE(output_shown());
  EXPECT_EQ(probe.draws, 0) << "a hidden view is not drawn";
  EXPECT_FALSE(h.exists("probe view content"));

  h.click("Probe View");
  h.frame();
  EXPECT_TRUE(h.exists("probe view content"));
  EXPECT_GT(probe.draws, 0);
  EXPECT_FALSE(h.exists("##output"));

  // Its own call for attention brings it back from another tab.
  h.click(kOutput);
  ASSERT_TRUE(output_shown());
  probe.next = ui::Attention::raise;
  h.frames(3);
  EXPECT_TRUE(h.exists("probe view content"));
  EXPECT_FALSE(h.exists("##output"));
}

}  // namespace
}  // namespace oak
