// "🔍 Review" after a generation: hunks kept or undone by mouse and keys,
// the file written whole, the tab taking each undo as one step.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/my_app.hpp"
#include "support/gui/editor_driver.hpp"
#include "support/gui/harness.hpp"
#include "support/model_server.hpp"
#include "support/temp_dir.hpp"
#include "workspace/file_history.hpp"
#include "workspace/open_file.hpp"

namespace oak {
namespace {

using testing::GuiHarness;
using testing::ModelServer;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// 20 lines; the model changes lines 3 and 16 (far enough apart for two
// hunks). The loopback server carries line breaks as CR, so the file holds
// CR line ends, and no break after the last line, as code blocks give it.
std::string program(const char* line3, const char* line16) {
  std::string text;
  for (int i = 1; i <= 20; ++i) {
    if (i > 1) text += '\r';
    text += i == 3 ? std::string(line3) : i == 16 ? std::string(line16) : "// line " + std::to_string(i);
  }
  return text;
}

std::string as_sent(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text + "\n";
}
const std::string kBefore = program("let a = 1;", "let b = 2;");
const std::string kAfter = program("let a = 10;", "let b = 20;");

class Review : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(main_rs, kBefore);
    server = std::make_unique<ModelServer>(testing::ModelServerOptions{.answer = "```rust\n" + as_sent(kAfter) + "```\n"});
    Settings settings;
    settings.model_server_url = server->url();
    settings.state_directory = dir / "state";
    app = std::make_unique<MyApp>(settings);
    app->open_folders.set({project});
    ASSERT_TRUE(workspace::open_file_in_tabs(app->documents.open_tabs, app->documents.active_tab, main_rs, 1 << 20));
    h = std::make_unique<GuiHarness>(*app);
    h->frames(30);
    h->click("##prompt");
    h->type("change a and b");
    h->click("Run Prompt");
    ASSERT_TRUE(h->frames_until([&] { return !app->busy.get() && h->exists("Keep All"); }));
    ASSERT_EQ(read_file(main_rs), kAfter);
  }

  void click_nth(const char* label, std::size_t n) {
    const auto all = h->find_all(label);
    ASSERT_GT(all.size(), n) << label;
    h->click_at(all[n].rect.GetCenter());
  }

  TempDir dir;
  std::filesystem::path project = dir / "project";
  std::filesystem::path main_rs = project / "src" / "main.rs";
  std::unique_ptr<ModelServer> server;
  std::unique_ptr<MyApp> app;
  std::unique_ptr<GuiHarness> h;
};

TEST_F(Review, UndoingOneOfTwoHunksLeavesTheOtherAndCtrlZInTheTabBringsItBack) {
  // The second hunk is brought into view by choosing it.
  h->click("🔍 main.rs: 2 changes, 2 to decide");
  h->press(ImGuiKey_DownArrow);
  h->frames(2);
  const auto undo_buttons = h->find_all("↩ Undo");
  ASSERT_FALSE(undo_buttons.empty());
  h->click_at(undo_buttons.back().rect.GetCenter());
  h->frames(2);
  const std::string mixed = program("let a = 10;", "let b = 2;");
  EXPECT_EQ(read_file(main_rs), mixed);
  EXPECT_EQ(app->documents.open_tabs[0].text, mixed);
  EXPECT_FALSE(app->documents.open_tabs[0].dirty());
  // The text it replaced is kept, so nothing the model wrote is lost.
  const auto versions = workspace::FileHistory(dir / "state" / "history").versions(main_rs);
  ASSERT_TRUE(versions);
  ASSERT_FALSE(versions->empty());
  EXPECT_EQ(versions->back(), kAfter);
  EXPECT_TRUE(h->exists("Keep All"));  // one hunk is still to decide

  testing::EditorDriver editor(*h);
  editor.click(0, 0);
  h->press(ImGuiKey_Z, true);
  h->frames(2);
  EXPECT_EQ(app->documents.open_tabs[0].text, kAfter);
}

TEST_F(Review, KeepAllClosesTheReviewAndLeavesTheFile) {
  h->click("Keep All");
  h->frames(2);
  EXPECT_FALSE(h->exists("Keep All"));
  EXPECT_FALSE(h->exists("🔍 Review"));
  EXPECT_EQ(read_file(main_rs), kAfter);
}

TEST_F(Review, UndoAllPutsBackWhatTheFileHeldBeforeTheRequest) {
  h->click("Undo All");
  h->frames(2);
  EXPECT_FALSE(h->exists("Keep All"));
  EXPECT_EQ(read_file(main_rs), kBefore);
  EXPECT_EQ(app->documents.open_tabs[0].text, kBefore);
}

TEST_F(Review, KeysMoveBetweenHunksKeepAndUndo) {
  // A click on the review's summary gives the panel the keyboard.
  h->click("🔍 main.rs: 2 changes, 2 to decide");
  h->frames(2);
  EXPECT_EQ(app->codegen.review.current(), 0u);
  h->press(ImGuiKey_DownArrow);
  EXPECT_EQ(app->codegen.review.current(), 1u);
  h->press(ImGuiKey_Backspace);  // undoes the second
  h->frames(2);
  EXPECT_EQ(read_file(main_rs), program("let a = 10;", "let b = 2;"));
  h->press(ImGuiKey_UpArrow);
  EXPECT_EQ(app->codegen.review.current(), 0u);
  h->press(ImGuiKey_Enter);  // keeps the first: nothing left to decide
  h->frames(2);
  EXPECT_FALSE(h->exists("Keep All"));
  EXPECT_EQ(read_file(main_rs), program("let a = 10;", "let b = 2;"));
}

// Undo by an old diff would mangle a file that changed since.
TEST_F(Review, AFileChangedSinceIsNotUndoneInto) {
  write_file(main_rs, "fn main() {}\n");
  click_nth("↩ Undo", 0);
  h->frames(2);
  EXPECT_EQ(read_file(main_rs), "fn main() {}\n");
  EXPECT_TRUE(h->exists("❌ main.rs changed since the review began; Keep All closes this review"));
}

// A rewrite of every line is one hunk: only the lines in view are laid out,
// so a long one costs a frame what a short one does.
TEST_F(Review, ALongHunkLaysOutOnlyTheLinesInView) {
  const auto vertices_for = [&](int lines) {
    std::string before, after;
    for (int i = 0; i < lines; ++i) {
      before += "let old_" + std::to_string(i) + " = 1;\n";
      after += "let new_" + std::to_string(i) + " = 2;\n";
    }
    app->codegen.review.open(main_rs, before, after);
    h->frames(3);
    EXPECT_TRUE(h->exists("Keep All"));
    return ImGui::GetIO().MetricsRenderVertices;
  };
  const int short_hunk = vertices_for(100);
  const int long_hunk = vertices_for(5000);
  EXPECT_GT(short_hunk, 0);
  EXPECT_LT(long_hunk, short_hunk * 3 / 2) << "a 5,000-line hunk drew " << long_hunk << " vertices, 100 lines "
                                           << short_hunk;
}

}  // namespace
}  // namespace oak
