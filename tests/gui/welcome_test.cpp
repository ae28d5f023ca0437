// The first screen: what to type, the model server and the setup check, as
// the window shows them while no tab is open; the check runs as a job
// against a folder of stand-in tools that is the whole PATH.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "support/fake_program.hpp"
#include "support/gui/harness.hpp"
#include "support/gui/menu_driver.hpp"
#include "support/temp_dir.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::FakeProgram;
using testing::GuiHarness;

fs::path made(const fs::path& folder) {
  fs::create_directories(folder);
  return folder;
}

class Welcome : public ::testing::Test {
 protected:
  Welcome() {
    FakeProgram(bin, "rustfmt", "echo 'rustfmt 1.6.0-stable'");
    app.open_folders.set({project});
  }

  testing::TempDir dir;
  fs::path bin = made(dir / "bin");
  FakeProgram cargo{bin, "cargo", "[ \"$1\" = --version ] && echo 'cargo 1.75.0 (1d8b05cdd 2023-11-20)' || exit 101"};
  fs::path project = made(dir / "blink");
  testing::ScopedPath path{{bin}};
  MyApp app{[&] {
    Settings s;
    s.hal_path = dir / "hal";
    s.model_server_url = "http://127.0.0.1:9";
    s.model_server_protocol = "oakbench";
    s.connect_timeout_seconds = 1;
    return s;
  }()};
  GuiHarness h{app};
  testing::MenuDriver menus{h};
};

TEST_F(Welcome, NoTabShowsWhatToTypeAndWhereTheCodeGoesBeforeAnyCheck) {
  h.frames(2);
  EXPECT_TRUE(h.exists("Welcome to OAKBENCH"));
  EXPECT_TRUE(h.exists("Describe a program in the prompt above and press Enter, for example: \"blink the LED every "
                       "half second\". The code is written to " +
                       path_display(project / "src" / "main.rs") + "; F5 builds it. Files open from the tree on the left."));
  EXPECT_TRUE(h.exists("Model server: http://127.0.0.1:9 (oakbench): asking…"));
  EXPECT_TRUE(h.exists("Not checked yet: Help → 🩺 Check Setup"));
  // The window itself runs no tool before it is asked to.
  EXPECT_FALSE(cargo.was_run());
}

TEST_F(Welcome, TheCheckRunsBesideTheFramesAndItsItemsShowWithTheirFixes) {
  FakeProgram(bin, "qemu-system-riscv64", "/bin/sleep 2; echo 'QEMU emulator version 7.2.9'");
  ImGui::SetCurrentContext(h.context());
  ImGui::GetIO().DisplaySize = ImVec2(1280, 1000);  // room for every item without scrolling
  h.frames(2);
  const auto asked = std::chrono::steady_clock::now();
  check_setup(app, false);
  h.frames(2);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1500)) << "the frames waited";
  EXPECT_TRUE(h.exists("Checking the tool chain…"));
  ASSERT_TRUE(h.frames_until([&] { return app.welcome.report.has_value(); }));

  for (const std::string& line : std::vector<std::string>{"✅ cargo: cargo 1.75.0 (1d8b05cdd 2023-11-20)", "✅ rustfmt: rustfmt 1.6.0-stable",
        "✅ QEMU: QEMU emulator version 7.2.9", "⚠️ cargo-generate: failed (exit status 101)",
        "⚠️ hal_path: " + path_display(dir / "hal") + " is not there", "⚠️ rust-analyzer: not found"})
    EXPECT_TRUE(h.exists(line)) << line;
  EXPECT_TRUE(h.exists("cargo install cargo-generate"));
  EXPECT_FALSE(h.exists("Checking the tool chain…"));
  EXPECT_EQ(app.welcome.report->server.state, welcome::ServerCheck::State::unreachable);
  EXPECT_TRUE(h.exists(app.welcome.report->server.line));

  // Each fix has its Copy button, in the order of the items.
  const auto copies = h.find_all("Copy");
  ASSERT_EQ(copies.size(), 4u);  // board target, hal_path, cargo-generate, rust-analyzer
  h.click_at(copies[2].rect.GetCenter());
  EXPECT_EQ(h.clipboard(), "cargo install cargo-generate");
}

// With a tab open the welcome is hidden, so the menu's check also reports
// into the log and the status line.
TEST_F(Welcome, CheckSetupFromTheHelpMenuReportsInTheLogWhileATabIsOpen) {
  app.documents.open_tabs = {{project / "notes.txt", "notes"}};
  app.documents.active_tab = 0;
  app.output.set("earlier output\n");
  h.frames(2);
  EXPECT_FALSE(h.exists("Welcome to OAKBENCH"));
  menus.choose("Help", "🩺 Check Setup");
  EXPECT_FALSE(menus.is_open("Help"));
  EXPECT_EQ(app.status.get(), "🩺 Checking the setup…");
  ASSERT_TRUE(h.frames_until([&] { return app.welcome.report.has_value(); }));
  EXPECT_TRUE(cargo.was_run());
  EXPECT_EQ(app.status.get(), "🩺 Setup: 2 of 7 ready (see the output log)");
  const std::string log = app.output.get();
  EXPECT_EQ(log.rfind("earlier output\n\n🩺 Setup: 2 of 7 ready\n✅ cargo: cargo 1.75.0", 0), 0u) << log;
  EXPECT_NE(log.find("⚠️ QEMU: not found. Run: sudo apt install qemu-system-misc\n"), std::string::npos) << log;
  EXPECT_NE(log.find(app.welcome.report->server.line), std::string::npos) << log;

  h.click("[X]");
  h.frames(2);
  EXPECT_TRUE(h.exists("Welcome to OAKBENCH"));
  EXPECT_TRUE(h.exists("✅ cargo: cargo 1.75.0 (1d8b05cdd 2023-11-20)"));
}

// In the smallest window the welcome scrolls rather than losing its last lines.
TEST_F(Welcome, AtEightHundredBySixHundredTheLastItemCanBeScrolledTo) {
  ImGui::SetCurrentContext(h.context());
  ImGui::GetIO().DisplaySize = ImVec2(800, 600);
  check_setup(app, false);
  ASSERT_TRUE(h.frames_until([&] { return app.welcome.report.has_value(); }));
  h.frames(3);
  ImGuiWindow* welcome = nullptr;
  for (ImGuiWindow* w : h.context()->Windows)
    if (std::string_view(w->Name).find("/welcome_") != std::string_view::npos) welcome = w;
  ASSERT_NE(welcome, nullptr);
  EXPECT_TRUE(welcome->ScrollbarY);
  const auto last = h.find("⚠️ rust-analyzer: not found");
  ASSERT_TRUE(last);
  EXPECT_GT(last->rect.Max.y, welcome->InnerRect.Max.y) << "it starts below the visible part";
  EXPECT_GT(welcome->ScrollMax.y, last->rect.Max.y - welcome->InnerRect.Max.y - 1.0f);
}

}  // namespace
}  // namespace oak
