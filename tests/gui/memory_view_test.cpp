// "📊 Memory" in the real window: a build for the board shows its program's
// regions, split and largest symbols and puts the summary in the log; a link
// that overflowed RAM brings the view to the front with the region in red.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <imgui_internal.h>

#include "app/my_app.hpp"
#include "board/memory_report.hpp"
#include "build/build_result.hpp"
#include "support/gui/harness.hpp"
#include "support/temp_dir.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::GuiHarness;
using testing::write_file;

// The source folder is fixed when the tests are built, so the fixtures are found from whatever
// directory the tests run in.
fs::path fixture(const std::string& rel) { return fs::path(OAKBENCH_SOURCE_DIR) / "tests" / "fixtures" / rel; }

// Whether the last frame drew text or shapes in `colour` inside `area`.
bool drawn_in(ImU32 colour, const ImRect& area) {
  // There is no draw data before a frame has been rendered, and then the answer is false. Colours
  // are compared as packed values, and one matching vertex inside the area is enough.
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if (v.col == colour && area.Contains(v.pos)) return true;
  return false;
}

class MemoryViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(project / "Cargo.toml", "[package]\nname = \"greet\"\nversion = \"0.1.0\"\n");
    write_file(project / ".cargo" / "config.toml", "[build]\ntarget = \"riscv64imac-unknown-none-elf\"\n");
    write_file(project / "memory.x", testing::read_file(fs::path(OAKBENCH_SOURCE_DIR) / "assets" / "templates" / "memory.x"));
    // Copying a file does not create its parent folders, so they are made first. The program lies
    // where cargo puts a release build for this target, under the package name from Cargo.toml.
    fs::create_directories(project / "target" / build::kBoardTarget / "release");
    fs::copy_file(fixture("board_elf/greet"), project / "target" / build::kBoardTarget / "release" / "greet");
    Settings settings;
    settings.state_directory = dir / "state";
    app = std::make_unique<MyApp>(settings);
    app->open_folders.set({project});
    h = std::make_unique<GuiHarness>(*app);
    h->frames(2);
  }

  // Plays the end of a build without running one. The result is copied for the problem list first
  // and moved into the callback second, so the two calls cannot simply change places. The wait
  // looks for a first report, so a second call in the same test would not wait for its own.
  void finish_build(build::BuildResult result) {
    // Stands in for the build's log, so the tests can check that the memory summary is added at
    // the end.
    app->output.set("✅ Output:\n\n    Finished release\n");
    app->build.problems.take(std::make_shared<const build::BuildResult>(result));
    app->build.on_result(std::make_shared<const build::BuildResult>(std::move(result)));
    ASSERT_TRUE(h->frames_until([&] { return app->board.memory.generation() > 0; }));
  }

  testing::TempDir dir;
  fs::path project = dir / "greet";
  std::unique_ptr<MyApp> app;
  std::unique_ptr<GuiHarness> h;
};

// The shares follow from the sizes: 3,378 / 131,072 is 0.0258, shown as 2.6 %, which is too little
// to fill a single cell of the bar.
TEST_F(MemoryViewTest, ABuildForTheBoardShowsRegionsSplitAndLargestSymbols) {
  EXPECT_FALSE(h->exists("📊 Memory")) << "no build, no memory view";
  build::BuildResult built;
  built.folder = project;
  built.succeeded = true;
  finish_build(built);
  const board::MemoryReport* report = app->board.memory.report();
  ASSERT_TRUE(report) << app->board.memory.error();
  h->click("📊 Memory");
  h->frames(2);
  // 2,994 + 360 + 24 bytes of the fixture's .text, .rodata and .data.
  EXPECT_TRUE(h->exists("RAM ▕░░░░░░░░░░░░░░░░▏ 2.6 %  3,378 of 131,072 bytes"));
  EXPECT_TRUE(h->exists("2,994 bytes")) << ".text";
  EXPECT_TRUE(h->exists("greet::start")) << "its own code, demangled";
  EXPECT_TRUE(h->exists("<&T as core::fmt::Display>::fmt"));
  EXPECT_TRUE(app->output.get().ends_with("\n📊 RAM 2.6 % (3,378 of 131,072 bytes)\n")) << app->output.get();
}

TEST_F(MemoryViewTest, AnOverflowedRegionComesToTheFrontInRed) {
  // The log of a real link that did not fit.
  const build::BuildResult failed =
      build::read_build_result(testing::read_file(fixture("link_errors/ram_overflow_lld.stderr")), project, 1 << 20);
  // The program from SetUp() is still on disk and would give 2.6 %, so the figures below have to
  // come from the linker's messages.
  finish_build(failed);
  h->frames(2);
  // 131,072 + 1,024 = 132,096 bytes, and 132,096 / 131,072 is 1.0078, shown as 100.8 % with the
  // bar full. The test has not clicked the view's tab, so finding this line means that it opened
  // by itself.
  const std::string line = "RAM ▕████████████████▏ 100.8 %  132,096 of 131,072 bytes — overflowed by 1,024 bytes";
  const auto item = h->find(line);
  ASSERT_TRUE(item) << "the view was not brought to the front";
  EXPECT_TRUE(drawn_in(ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.42f, 0.42f, 1.0f)), item->rect));
  EXPECT_TRUE(app->output.get().ends_with(
      "📊 RAM 100.8 % (132,096 of 131,072 bytes), overflowed by 1,024 bytes\n"))
      << app->output.get();
}

TEST_F(MemoryViewTest, AProgramThatIsNoElfSaysWhyInTheView) {
  // Replaces the program from SetUp() before the build is reported, so a build that succeeded
  // leaves a file whose sections cannot be read.
  write_file(project / "target" / build::kBoardTarget / "release" / "greet", "#!/bin/sh\n");
  build::BuildResult built;
  built.folder = project;
  built.succeeded = true;
  // Returns only when a report attempt has been counted, so a failed read must raise the
  // generation number too.
  finish_build(built);
  h->click("📊 Memory");
  h->frames(2);
  EXPECT_TRUE(h->exists("❌ Cannot read the program's sections: not an ELF file"));
}

}  // namespace
}  // namespace oak
