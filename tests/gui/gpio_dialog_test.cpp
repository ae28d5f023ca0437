// The "⚙️ Create GPIO Project" window driven by clicks and typing, with a
// fake cargo that records how it was run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/my_app.hpp"
#include "support/fake_program.hpp"
#include "support/gui/harness.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::FakeProgram;
using testing::GuiHarness;
using testing::ScopedCwd;
using testing::ScopedPath;
using testing::TempDir;
using testing::wait_until;

constexpr char kTitle[] = "⚙️ Create GPIO Project";
constexpr char kNameField[] = "##gpio_project_name";
constexpr char kPinField[] = "##gpio_pin";
constexpr char kOk[] = "✅ OK";
constexpr char kCancel[] = "❌ Cancel";
constexpr char kUrl[] = "https://git.example/board/gpio_template.git";
constexpr char kNotStarted[] = "❌ Failed to generate GPIO template: ";
constexpr char kFailedStatus[] = "❌ Generation failed.";

// The fake makes the folder named by --name, as the real tool does.
constexpr char kMakesProject[] = "/bin/mkdir -p \"$5\"; echo generated; echo note >&2";

class GpioDialog : public ::testing::Test {
 protected:
  // The fake cargo is written into bin, and cargo is started in base, so both must exist before a
  // test begins. Nothing is made inside work, on which the test without an open folder relies.
  void SetUp() override {
    fs::create_directories(bin);
    fs::create_directories(base);
    fs::create_directories(work);
  }

  // The application, with the window open and `base` as its one folder.
  void open(const std::string& url = kUrl) {
    Settings settings;
    settings.gpio_template_url = url;
    // A test may call open() more than once. The old harness refers to the old application, so it
    // has to go before that application is replaced.
    h.reset();
    app = std::make_unique<MyApp>(settings);
    app->open_folders.set({base});
    // A known text in the log, so that a test can tell an untouched log from one that was written
    // to.
    app->output.set("old log");
    app->show_gpio_dialog = true;
    h = std::make_unique<GuiHarness>(*app);
    h->frames(2);
  }

  bool window_shown() const {
    for (const std::string& name : h->windows())
      if (name == kTitle) return true;
    return false;
  }

  // Replaces a field's text as a user would: click, select all, type.
  void fill(const char* field, const std::string& text) {
    h->click(field);
    h->press(ImGuiKey_A, /*ctrl=*/true);
    // Typing replaces the selected text, but typing an empty string would leave it in place, so an
    // empty value needs the Delete key.
    if (text.empty()) h->press(ImGuiKey_Delete);
    else h->type(text);
  }

  // Clicks OK and waits until the worker has reported. A worker that fails
  // at once may have reported before the status is read (see
  // TheStatusSaysTheGenerationRunsUntilItEnds).
  void ok_and_wait() {
    // Read before the click, because a quick worker could change the status before a later read.
    // The wait ends on a status that differs from this one and is not the running message, so a
    // run that ends with the very status it started from would not be noticed.
    const std::string before = app->status.get();
    h->click(kOk);
    ASSERT_TRUE(wait_until([&] {
      const std::string now = app->status.get();
      return now != before && !now.starts_with("🔁");
    }));
    // The wait above draws no frame itself, so one is drawn here to let the window catch up with
    // what the worker reported.
    h->frame();
  }

  // The order matters beyond the comparison: the name is the fifth argument, which the script in
  // kMakesProject reads as "$5". The pin is joined to its key, so "pin13" gives the single
  // argument "pin_num=pin13" and an empty pin gives "pin_num=".
  std::vector<std::string> expected_args(const std::string& name, const std::string& pin) const {
    return {"generate", "--git", kUrl, "--name", name, "--define", "pin_num=" + pin, "--force"};
  }

  TempDir dir;
  fs::path bin = dir / "bin";
  fs::path base = dir / "projects";
  fs::path work = dir / "work";
  // Built from bin, so it must stay declared after it. The script calls mkdir by its full path and
  // so does not depend on the search path set here.
  ScopedPath path{{bin}};
  std::unique_ptr<MyApp> app;
  // Last, so that it is destroyed before the application it draws.
  std::unique_ptr<GuiHarness> h;
};

TEST_F(GpioDialog, ShowsItsLabelsFieldsAndButtonsInItsOwnWindow) {
  open();
  EXPECT_TRUE(window_shown());
  // Starts above the window, so the first label passes; after that each item must begin lower than
  // the one before. Cancel is left out of the list because it shares its row with OK.
  float last_y = -1;
  for (const char* label : {"Enter Project Name:", kNameField, "Enter Pin Value (e.g., pin13):", kPinField, kOk}) {
    const auto item = h->find(label);
    ASSERT_TRUE(item) << label;
    EXPECT_EQ(item->window, kTitle) << label;
    EXPECT_GT(item->rect.Min.y, last_y) << label;
    last_y = item->rect.Min.y;
  }
  const auto ok = h->find(kOk);
  const auto cancel = h->find(kCancel);
  ASSERT_TRUE(ok && cancel);
  EXPECT_EQ(ok->rect.Min.y, cancel->rect.Min.y);
  EXPECT_LT(ok->rect.Max.x, cancel->rect.Min.x);
  // Fixed size, no collapse arrow, no close button: only its buttons close it.
  const ImGuiWindow* window = ImGui::FindWindowByName(kTitle);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoCollapse);
  EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoResize);
  EXPECT_FALSE(window->HasCloseButton);
}

TEST_F(GpioDialog, StaysAboveThePanelsAfterAClickOnThem) {
  FakeProgram cargo(bin, "cargo", kMakesProject);
  open();
  // The position is taken while the window is known to be in front, then used to aim below it.
  const auto ok = h->find(kOk);
  ASSERT_TRUE(ok);
  // The left panel below the window, and the central panel beside it.
  h->click_at(ImVec2(ok->rect.GetCenter().x, ok->rect.Max.y + 40));
  h->click_at(ImVec2(600, 300));
  // If one of the clicks had raised a panel over the window, this one would land on the panel and
  // the flag would stay set.
  h->click(kCancel);
  EXPECT_FALSE(app->show_gpio_dialog);
}

TEST_F(GpioDialog, FieldsKeepTheirTextAcrossFramesAndAfterClosing) {
  FakeProgram cargo(bin, "cargo", kMakesProject);
  open();
  fill(kNameField, "blinky");
  fill(kPinField, "pin13");
  h->frames(10);
  EXPECT_EQ(app->gpio_project_name, "blinky");
  EXPECT_EQ(app->gpio_pin, "pin13");
  // OK closes the window, but the texts are members of the application, so reopening finds them
  // unchanged.
  ok_and_wait();
  EXPECT_FALSE(window_shown());
  app->show_gpio_dialog = true;
  h->frames(2);
  EXPECT_EQ(app->gpio_project_name, "blinky");
  EXPECT_EQ(app->gpio_pin, "pin13");
  // Typing goes on from the kept text.
  h->click(kPinField);
  // The click may put the cursor anywhere in the text. End moves it behind the last character, so
  // "0" turns "pin13" into "pin130" and not into something like "pi0n13".
  h->press(ImGuiKey_End);
  h->type("0");
  EXPECT_EQ(app->gpio_pin, "pin130");
}

TEST_F(GpioDialog, OkRunsCargoGenerateInTheFirstFolderAndAddsTheProject) {
  const struct {
    std::string name;
    std::string pin;
  } cases[] = {
      {"blinky", "pin13"},
      {"blinky", ""},         // pin_num= with nothing after it
      {"my led", "pin 5"},    // blanks stay inside one argument
  };
  FakeProgram cargo(bin, "cargo", kMakesProject);
  for (const auto& c : cases) {
    // Each round gets a new application with one folder and the log set back, so two open folders
    // below mean that this round's project was added.
    open();
    fill(kNameField, c.name);
    fill(kPinField, c.pin);
    h->click(kOk);
    EXPECT_FALSE(window_shown()) << c.name;
    const fs::path project = base / c.name;
    ASSERT_TRUE(wait_until([&] { return app->open_folders.get().size() == 2; })) << app->output.get();
    EXPECT_EQ(cargo.args(), expected_args(c.name, c.pin));
    // The working directory is compared in canonical form, since the path of the temporary folder
    // may lead through a symbolic link.
    EXPECT_EQ(cargo.cwd(), fs::canonical(base));
    EXPECT_EQ(app->open_folders.get(), (std::vector<fs::path>{base, project}));
    // The old log is replaced. The script's "generated" from standard output comes first, then a
    // blank line and the heading, then "note" from standard error, even though the run succeeded.
    EXPECT_EQ(app->output.get(), "✅ GPIO template generated:\ngenerated\n\n⚠️ Errors:\nnote\n");
    EXPECT_EQ(app->status.get(), "✅ GPIO project created.");
    // The first two cases share the name "blinky"; without this the second would find the folder
    // of the first.
    fs::remove_all(project);
  }
}

TEST_F(GpioDialog, TheStatusSaysTheGenerationRunsUntilItEnds) {
  // cargo generate waits until the test lets it go.
  const fs::path gate = dir / "gate";
  // Opening a named pipe for reading blocks until someone opens it for writing, so the script
  // below stands still at a point the test controls.
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  FakeProgram cargo(bin, "cargo", "read go < " + testing::sh_quote(gate.string()) + "\n");
  open();
  fill(kNameField, "blinky");
  h->click(kOk);
  // No wait is needed: the click itself must set the status, and the blocked script cannot end the
  // run and change it in the meantime.
  EXPECT_EQ(app->status.get(), "🔁 Generating GPIO project blinky...");
  ASSERT_TRUE(wait_until([&] { return cargo.was_run(); }));
  EXPECT_EQ(app->status.get(), "🔁 Generating GPIO project blinky...") << "while cargo generate runs";
  // Opening for writing waits for the reader in turn. The temporary stream is flushed and closed
  // at the end of the statement, which completes the script's read and lets it exit.
  std::ofstream(gate) << "go\n";
  ASSERT_TRUE(wait_until([&] { return !app->status.get().starts_with("🔁"); }));
}

TEST_F(GpioDialog, AnEmptyNameAddsTheBaseFolderAgain) {
  FakeProgram cargo(bin, "cargo");
  open();
  fill(kNameField, "");
  ok_and_wait();
  // The pin field was not filled in, so "pin22" is the value it starts with.
  EXPECT_EQ(cargo.args(), expected_args("", "pin22"));
  EXPECT_EQ(app->open_folders.get(), (std::vector<fs::path>{base, base}));
}

TEST_F(GpioDialog, AFailedGenerationSaysSoAndNamesTheExitStatus) {
  FakeProgram cargo(bin, "cargo", "echo 'Error: template not found' >&2; exit 101");
  open();
  ok_and_wait();
  const std::string log = app->output.get();
  EXPECT_TRUE(log.starts_with("❌")) << log;
  // The search is limited to the first line, so the exit status has to stand in the heading and
  // cannot be found in the error text below it.
  EXPECT_NE(log.substr(0, log.find('\n')).find("exit status 101"), std::string::npos) << log;
  EXPECT_NE(log.find("\n⚠️ Errors:\nError: template not found\n"), std::string::npos) << log;
  EXPECT_EQ(app->status.get(), kFailedStatus);
  // No project folder was made, so the tree gains nothing.
  EXPECT_EQ(app->open_folders.get(), std::vector<fs::path>{base});
}

TEST_F(GpioDialog, WithoutATemplateUrlNothingRunsAndTheLogSaysWhy) {
  // A working cargo is in place, so the fact that it was not run comes from the empty setting and
  // not from a missing program.
  FakeProgram cargo(bin, "cargo", kMakesProject);
  open("");
  ok_and_wait();
  const std::string log = app->output.get();
  EXPECT_TRUE(log.starts_with(std::string(kNotStarted) + "the setting gpio_template_url is not set")) << log;
  EXPECT_EQ(app->status.get(), kFailedStatus);
  EXPECT_FALSE(cargo.was_run());
  EXPECT_EQ(app->open_folders.get(), std::vector<fs::path>{base});
}

TEST_F(GpioDialog, WithNoFolderOpenItGeneratesInRustProjectBelowTheWorkingDirectory) {
  FakeProgram cargo(bin, "cargo", kMakesProject);
  ScopedCwd cwd(work);
  open();
  // Comes after open(), which puts base in the list.
  app->open_folders.set({});
  ok_and_wait();  // Rust_Project does not exist yet: cargo cannot start there
  EXPECT_EQ(app->output.get(), std::string(kNotStarted) + "No such file or directory");
  EXPECT_EQ(app->status.get(), kFailedStatus);
  EXPECT_FALSE(cargo.was_run());

  fs::create_directories(work / "Rust_Project");
  // Gives ok_and_wait() a neutral status to compare with, in place of the failure left by the
  // first attempt.
  app->status.set("Idle");
  app->show_gpio_dialog = true;
  h->frames(2);
  ok_and_wait();
  EXPECT_EQ(cargo.cwd(), fs::canonical(work / "Rust_Project"));
  // The added path stays relative, while the process itself ran in the full folder. The last part
  // is the project name the field starts with, as nothing was typed.
  EXPECT_EQ(app->open_folders.get(), std::vector<fs::path>{fs::path("Rust_Project") / "gpio_project"});
}

TEST_F(GpioDialog, CancelClosesTheWindowAndRunsNothing) {
  FakeProgram cargo(bin, "cargo", kMakesProject);
  open();
  fill(kNameField, "kept");
  h->click(kCancel);
  EXPECT_FALSE(app->show_gpio_dialog);
  EXPECT_FALSE(window_shown());
  h->frames(5);
  EXPECT_FALSE(cargo.was_run());
  // The text set by open() is still there, so cancelling reports through the status and leaves the
  // log alone.
  EXPECT_EQ(app->output.get(), "old log");
  EXPECT_EQ(app->status.get(), "⏹ GPIO project cancelled") << "no longer waiting for a choice";
  EXPECT_EQ(app->gpio_project_name, "kept");
}

}  // namespace
}  // namespace oak
