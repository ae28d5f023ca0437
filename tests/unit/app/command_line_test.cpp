/*
 * Checks how command-line arguments become an action, either opening a window on an optional
 * folder or printing text and leaving with a status, and how such a folder then reaches the
 * application object. Parser tests pass arguments together with one fixed set of loaded settings
 * and look inside the returned variant for the alternative they expect. The remaining tests build
 * the application object directly, pinning its initial values and the separation between two
 * instances.
 */
#include "app/command_line.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/my_app.hpp"
#include "support/temp_dir.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The home folder and settings path are fixed text, so what the tests expect in the help output
// does not depend on the account running them.
LoadedSettings sample_settings() {
  LoadedSettings loaded;
  loaded.settings = default_settings("/home/u");
  loaded.file = "/home/u/.config/oakbench/settings.toml";
  return loaded;
}

// One row: `args` starts with the program name, and an empty `folder` means none was given.
struct OpenCase {
  std::vector<std::string> args;
  std::optional<fs::path> folder;
};

TEST(ParseCommandLine, FirstNonOptionIsTheFolderAndTheRestIsIgnored) {
  // A bare "--" ends the options, so {"--", "--help"} names a folder called "--help" instead of
  // printing help. A lone "-" is a folder too. In the row with "/work/blink" before "--" the
  // folder is already taken, so "-x" after it is neither a folder nor an error.
  const OpenCase cases[] = {
      {{"oakbench"}, std::nullopt},
      {{"oakbench", "/work/blink"}, "/work/blink"},
      {{"oakbench", "/work/blink", "/work/other"}, "/work/blink"},
      {{"oakbench", "/no/such/folder"}, "/no/such/folder"},
      {{"oakbench", "relative dir"}, "relative dir"},
      {{"oakbench", "--", "-dashed"}, "-dashed"},
      {{"oakbench", "--", "--help"}, "--help"},
      {{"oakbench", "/work/blink", "--", "-x"}, "/work/blink"},
      {{"oakbench", "-"}, "-"},
  };
  for (const auto& c : cases) {
    const auto action = parse_command_line(c.args, sample_settings());
    const auto* open = std::get_if<OpenWindow>(&action);
    // get_if gives null for the other alternative; the fatal check stops the test before the
    // dereference below.
    ASSERT_NE(open, nullptr) << ::testing::PrintToString(c.args);
    EXPECT_EQ(open->folder, c.folder) << ::testing::PrintToString(c.args);
  }
}

// Fatal assertions need a void function, so a wrong alternative is recorded as a non-fatal failure
// and an empty result is returned; the caller's own checks still run.
PrintAndExit printed(const std::vector<std::string>& args) {
  const auto action = parse_command_line(args, sample_settings());
  const auto* print = std::get_if<PrintAndExit>(&action);
  if (!print) {
    ADD_FAILURE() << "expected to print and exit for " << ::testing::PrintToString(args);
    return {};
  }
  return *print;
}

TEST(ParseCommandLine, HelpNamesProgramFolderSettingsFileAndVariables) {
  const PrintAndExit help = printed({"oakbench", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_FALSE(help.to_stderr);
  EXPECT_THAT(help.text, HasSubstr("Usage: oakbench [OPTIONS] [--] [FOLDER]\n"));
  EXPECT_THAT(help.text, HasSubstr("/home/u/.config/oakbench/settings.toml"));
  EXPECT_THAT(help.text, HasSubstr("OAKBENCH_SETTINGS_FILE"));
  // Walks the program's own list of names, so a setting added there fails here until the help
  // mentions both it and its variable.
  for (const auto name : kSettingNames) {
    EXPECT_THAT(help.text, HasSubstr(std::string(name))) << name;
    EXPECT_THAT(help.text, HasSubstr(environment_variable_for(name))) << name;
  }
  EXPECT_EQ(printed({"oakbench", "-h"}).text, help.text);
  EXPECT_EQ(printed({"oakbench", "/work/blink", "--help"}).text, help.text) << "options may follow the folder";
}

TEST(ParseCommandLine, VersionAndPrintSettingsGoToStandardOutput) {
  const PrintAndExit version = printed({"oakbench", "--version"});
  EXPECT_EQ(version.text, std::string("oakbench ") + OAKBENCH_VERSION + "\n");
  EXPECT_EQ(version.status, 0);
  EXPECT_FALSE(version.to_stderr);

  const PrintAndExit settings = printed({"oakbench", "--print-settings"});
  EXPECT_EQ(settings.text, effective_settings_toml(sample_settings()));
  // The comparison above would hold for any text both sides agree on; this pins one real line,
  // including its origin mark.
  EXPECT_THAT(settings.text, HasSubstr("\nmodel_server_url = \"http://127.0.0.1:8000\"  # default\n"));
  EXPECT_EQ(settings.status, 0);
  EXPECT_FALSE(settings.to_stderr);
}

TEST(ParseCommandLine, UnknownOptionIsAUsageErrorThatPointsAtDoubleDash) {
  // "--help=1" and "---" are near misses: neither a known option with a value attached nor a
  // longer dash run may pass as "--help" or "--".
  for (const std::string option : {"-x", "--bogus", "--help=1", "---"}) {
    const PrintAndExit error = printed({"oakbench", "/work/blink", option});
    EXPECT_EQ(error.status, kUsageErrorStatus) << option;
    EXPECT_TRUE(error.to_stderr) << option;
    EXPECT_THAT(error.text, HasSubstr("Error: unknown option '" + option + "'\n")) << option;
    // For "-x" the message must contain "oakbench -- -x", the spelling that opens a folder of that
    // name.
    EXPECT_THAT(error.text, HasSubstr("oakbench -- " + option)) << option;
  }
  EXPECT_EQ(printed({"oakbench", "-x", "--help"}).status, kUsageErrorStatus) << "the first option decides";
}

// The folder lands in both places, exactly once, whether or not it exists.
TEST(ApplyCommandLineFolder, SetsTheBuildFolderAndListsItUnchecked) {
  for (const fs::path& folder : {fs::path("/work/blink"), fs::path("/no/such/folder")}) {
    MyApp app;
    apply_command_line_folder(app, folder);
    EXPECT_EQ(app.current_folder, folder);
    EXPECT_THAT(app.open_folders.get(), ElementsAre(folder));
  }
}

TEST(MyAppDefaults, EveryFieldStartsAtItsDefault) {
  // The order matters: `in` is destroyed before `cwd`, so the process leaves the folder before it
  // is removed, and `app` is made last because its current folder is expected to be the working
  // directory.
  testing::TempDir cwd;
  testing::ScopedCwd in(cwd.path());
  MyApp app;
  EXPECT_EQ(app.prompt, "");
  EXPECT_EQ(app.output.get(), "");
  EXPECT_FALSE(app.busy.get());
  EXPECT_EQ(app.status.get(), "Idle");
  const FileOpState op = app.file_op.get();
  EXPECT_FALSE(op.target.has_value());
  EXPECT_FALSE(op.op.has_value());
  EXPECT_EQ(op.input, "");
  EXPECT_FALSE(op.pending());
  EXPECT_THAT(app.documents.open_tabs, IsEmpty());
  EXPECT_NE(app.syntax_set, nullptr);
  EXPECT_NE(app.theme, nullptr);
  EXPECT_THAT(app.open_folders.get(), IsEmpty());
  // Compares the folders themselves, not their spelling, which may differ when the temporary path
  // runs through a symbolic link.
  EXPECT_TRUE(fs::equivalent(app.current_folder, cwd.path())) << app.current_folder;
  EXPECT_EQ(app.gpio_project_name, "gpio_project");
  EXPECT_EQ(app.gpio_pin, "pin22");
  EXPECT_FALSE(app.documents.active_tab.has_value());
  EXPECT_TRUE(app.dark_theme);
  EXPECT_TRUE(app.auto_scroll);
  EXPECT_FALSE(app.prompt_focused);
  EXPECT_TRUE(app.show_terminal);
  EXPECT_FALSE(app.show_gpio_dialog);
  EXPECT_FALSE(app.board_running);
}

TEST(MyAppDefaults, EachAppHasItsOwnSharedCells) {
  MyApp first;
  MyApp second;
  // Changing one application after both exist would show up in the other if their cells had common
  // storage.
  first.status.set("changed");
  first.open_folders.set({"/a"});
  EXPECT_EQ(second.status.get(), "Idle");
  EXPECT_THAT(second.open_folders.get(), IsEmpty());
}

}  // namespace
}  // namespace oak
