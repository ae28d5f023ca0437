// The "⚙️ Settings" window in the real update: changes land in settings.toml
// with the rest of the file kept and apply in the same run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <variant>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "app/start_up.hpp"
#include "support/gui/harness.hpp"
#include "support/model_server.hpp"
#include "support/temp_dir.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::GuiHarness;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Starts the app through start_up with a temporary HOME and a hand-made environment, then changes
// settings as a user would. Settings a test needs beforehand must be in file() or passed as
// variables before start() is called. The checks compare three places: the text of the file, the
// values in app->settings, and the status message. Calling start() again on the same home stands
// for the next run, which can know a choice only from the file.
class SettingsWindowTest : public ::testing::Test {
 protected:
  fs::path file() const { return home / ".config/oakbench/settings.toml"; }
  std::unique_ptr<MyApp> start(Environment extra = {}) {
    Environment env{{"HOME", home.path().string()}};
    env.insert(extra.begin(), extra.end());
    StartUp run = start_up({"oakbench"}, env, stderr);
    // std::get throws if start_up returned something other than an app, so a failed start ends the
    // test here instead of handing on a null pointer.
    return std::move(std::get<std::unique_ptr<MyApp>>(run));
  }
  void open_window(GuiHarness& h) {
    h.frames(2);
    h.click("⚙️ Change Settings...");
    h.frames(2);
  }
  // Types `text` over what the field holds and leaves it with Enter.
  void retype(GuiHarness& h, const std::string& field, std::string_view text) {
    h.click(field);
    // Selects the old value so that typing replaces it; otherwise the new text would be added to
    // it.
    h.press(ImGuiKey_A, /*ctrl=*/true);
    h.type(text);
    h.press(ImGuiKey_Enter);
    h.frames(2);
  }

  TempDir home;
};

TEST_F(SettingsWindowTest, AFieldLeftWithEnterIsWrittenWithTheFilesCommentsAndApplies) {
  // The file sets one of the two keys edited below. The comments and the unknown key are there to
  // show that a save leaves them alone.
  write_file(file(), "# the lab's box\nmodel_server_url = \"http://a:8000\"  # slow\nunknown_key = 1\n");
  auto app = start();
  GuiHarness h(*app);
  open_window(h);
  retype(h, "##setting_model_server_url", "http://b:9000");
  retype(h, "##setting_connect_timeout_seconds", "4.5");

  // model_server_url is changed in its own line, keeping the comment behind it;
  // connect_timeout_seconds had no line, so it is added at the end.
  EXPECT_EQ(read_file(file()),
            "# the lab's box\nmodel_server_url = \"http://b:9000\"  # slow\nunknown_key = 1\n"
            "connect_timeout_seconds = 4.5\n");
  EXPECT_EQ(app->settings.model_server_url, "http://b:9000") << "applies without a restart";
  EXPECT_EQ(app->settings.connect_timeout_seconds, 4.5);
  // The status tells of the last save, hence the second field's name.
  EXPECT_THAT(app->status.get(), StartsWith("✅ connect_timeout_seconds saved to "));
}

TEST_F(SettingsWindowTest, AnUnusableValueIsRefusedAndTheFileKept) {
  write_file(file(), "# mine\n");
  auto app = start();
  GuiHarness h(*app);
  open_window(h);
  retype(h, "##setting_connect_timeout_seconds", "soon");
  EXPECT_EQ(read_file(file()), "# mine\n");
  // The file sets no timeout, so 10 is the value the app started with, and "soon" has not
  // disturbed it.
  EXPECT_EQ(app->settings.connect_timeout_seconds, 10);
  EXPECT_THAT(app->status.get(), HasSubstr("must be a number"));
}

TEST_F(SettingsWindowTest, AVariableWinsAndItsSettingCannotBeEditedHere) {
  auto app = start({{"OAKBENCH_MODEL_SERVER_URL", "http://env:1"}});
  GuiHarness h(*app);
  open_window(h);
  // The field is absent while the variable is set. hal_path has no variable here and keeps its
  // field, so the lock is per setting.
  EXPECT_FALSE(h.exists("##setting_model_server_url"));
  EXPECT_TRUE(h.exists("##setting_hal_path"));
  EXPECT_TRUE(h.exists("🔌 Test connection"));
}

TEST_F(SettingsWindowTest, TheProtocolIsChosenFromAListAndTheThemeIsKeptForTheNextStart) {
  auto app = start();
  GuiHarness h(*app);
  open_window(h);
  h.click("##setting_model_server_protocol");
  h.frames(2);
  h.click("ollama");
  // Choosing from the list applies at once; no Enter is needed.
  EXPECT_EQ(app->settings.model_server_protocol, "ollama");

  // The app starts dark, so one click turns the theme to light.
  h.click("Dark Theme");
  EXPECT_FALSE(app->dark_theme);
  // No settings file was written beforehand, so these two lines, in the order of the clicks, are
  // all it holds.
  EXPECT_EQ(read_file(file()), "model_server_protocol = \"ollama\"\ntheme = \"light\"\n");
  // The first app is still alive, but the second reads its settings from the same home.
  auto next = start();
  EXPECT_FALSE(next->dark_theme) << "the theme chosen in the window outlives the run";
  EXPECT_EQ(next->settings.model_server_protocol, "ollama");
}

TEST_F(SettingsWindowTest, AModelPickedInThePanelIsKept) {
  testing::ModelServerOptions options;
  options.protocol = "openai";
  options.models = {"alpha", "beta"};
  testing::ModelServer server(options);
  write_file(file(), "model_server_url = \"" + server.url() + "\"\nmodel_server_protocol = \"openai\"\n");
  auto app = start();
  GuiHarness h(*app);
  h.frames(2);
  h.click("##model");
  // The names come from the server, so the list may take some frames to fill after the click.
  ASSERT_TRUE(h.frames_until([&] { return h.exists("beta"); }));
  h.click("beta");
  EXPECT_EQ(app->settings.model, "beta");
  EXPECT_THAT(read_file(file()), HasSubstr("model = \"beta\"\n"));
}

TEST_F(SettingsWindowTest, AModelPickedWhileAVariableSetsItHoldsForTheRunOnly) {
  testing::ModelServerOptions options;
  options.protocol = "ollama";
  options.models = {"alpha", "beta"};
  testing::ModelServer server(options);
  write_file(file(), "# mine\n");
  // The address and protocol come from variables too, so the file can stay a lone comment and any
  // write to it would show.
  auto app = start({{"OAKBENCH_MODEL_SERVER_URL", server.url()},
                    {"OAKBENCH_MODEL_SERVER_PROTOCOL", "ollama"},
                    {"OAKBENCH_MODEL", "alpha"}});
  GuiHarness h(*app);
  h.frames(2);
  h.click("##model");
  ASSERT_TRUE(h.frames_until([&] { return h.exists("beta"); }));
  h.click("beta");
  EXPECT_EQ(app->settings.model, "beta");
  // The pick applies to the running app, but the file is left alone: OAKBENCH_MODEL would win over
  // a saved model at the next start.
  EXPECT_EQ(read_file(file()), "# mine\n");
  EXPECT_THAT(app->status.get(), HasSubstr("holds for this run only: OAKBENCH_MODEL sets `model`"));
}

TEST_F(SettingsWindowTest, AServerThatIsDownSaysSoInTheWindow) {
  const std::string url = "http://127.0.0.1:" + std::to_string(testing::unused_loopback_port());
  write_file(file(), "model_server_url = \"" + url + "\"\n");
  auto app = start();
  GuiHarness h(*app);
  open_window(h);
  h.click("🔌 Test connection");
  // The probe is tested for existence first because there may be none until the click has been
  // handled.
  ASSERT_TRUE(h.frames_until([&] { return app->codegen.probe && app->codegen.probe->finished(); }));
  // Kept as a copy, so that the old result can still be looked for after the address changes.
  const std::string headline = app->codegen.probe->outcome()->headline();
  EXPECT_THAT(headline, StartsWith("❌ No server answers at " + url + ": "));
  EXPECT_TRUE(h.exists(headline)) << "said in the window, not only in a list";
  EXPECT_FALSE(h.exists("Use openai"));

  // Only the address changes; no second test is run, so the headline must go because it no longer
  // fits the field.
  retype(h, "##setting_model_server_url", "http://127.0.0.1:1");
  EXPECT_FALSE(h.exists(headline)) << "a test of another address is not shown as this one's";
}

TEST_F(SettingsWindowTest, SavingSettingsTomlInATabAppliesItAndABrokenOneAppliesNothing) {
  auto app = start();
  GuiHarness h(*app);
  open_window(h);
  h.click("📝 Open settings.toml");
  ASSERT_TRUE(app->documents.active());
  // No settings file was written by the test, yet the tab has its path and the next check finds
  // text on disk: opening it creates one that begins with a comment.
  EXPECT_EQ(app->documents.active()->path, file());
  EXPECT_THAT(read_file(file()), StartsWith("# "));

  // Appended to the tab's text only; the settings change once the tab is saved.
  app->documents.active()->text += "max_fix_rounds = 6\ntheme = \"light\"\n";
  save_active_tab(*app);
  EXPECT_EQ(app->settings.max_fix_rounds, 6);
  EXPECT_FALSE(app->dark_theme);
  EXPECT_THAT(app->status.get(), StartsWith("✅ Settings applied from "));

  app->documents.active()->text += "max_fix_rounds = = 2\n";
  save_active_tab(*app);
  // 6 is left from the save before, so the failed one neither applied 2 nor went back to a
  // default.
  EXPECT_EQ(app->settings.max_fix_rounds, 6) << "nothing of a file that does not parse applies";
  const std::string status = app->status.get();
  EXPECT_THAT(status, StartsWith("❌ " + file().string() + ":5: "));
  EXPECT_THAT(status, HasSubstr("nothing was applied"));
}

}  // namespace
}  // namespace oak
