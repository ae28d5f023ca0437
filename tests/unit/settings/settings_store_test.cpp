/*
 * Checks SettingsStore, which keeps the loaded settings in step with the settings file. A change
 * takes a setting's name and the text as typed, or nullopt to reset it; when accepted it is
 * written to the file and shows in loaded(), while reload() takes in what the file holds now. Each
 * test has a temporary home folder and compares both the file's text and the loaded values,
 * because a refused change must leave both as they were.
 */
#include "settings/settings_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/temp_dir.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

class SettingsStoreTest : public ::testing::Test {
 protected:
  // HOME points into the temporary folder, which keeps the tests away from the real user's
  // settings. The variables in extra are read when this is called, so a test fills them before it
  // calls store().
  Environment env() const {
    Environment e{{"HOME", home.path().string()}};
    e.insert(extra.begin(), extra.end());
    return e;
  }
  fs::path file() const { return home / ".config/oakbench/settings.toml"; }
  // Loads at the moment of the call: a file written before it is the starting state, one written
  // after it stands for an edit made elsewhere.
  SettingsStore store() const { return SettingsStore(env(), load_settings(env())); }

  TempDir home;
  Environment extra;
};

TEST_F(SettingsStoreTest, AChangeIsWrittenWithTheFilesCommentsAndTakesEffect) {
  // The unknown key and the [notes] table must survive. The two new settings are expected after
  // mystery_key, in the order they were changed, and above [notes], where they are still top-level
  // keys.
  const std::string original =
      "# my lab server\nmodel_server_url = \"http://a:8000\"  # the box\nmystery_key = 7\n\n[notes]\nx = 1\n";
  write_file(file(), original);
  SettingsStore s = store();
  const auto before = s.version();

  ASSERT_TRUE(s.change("model_server_protocol", "openai"));
  ASSERT_TRUE(s.change("model_server_url", "http://b:8080"));
  // The blanks around the number are dropped and it is written bare, as 30, not as a string.
  ASSERT_TRUE(s.change("idle_timeout_seconds", " 30 "));

  EXPECT_EQ(read_file(file()),
            "# my lab server\nmodel_server_url = \"http://b:8080\"  # the box\nmystery_key = 7\n"
            "model_server_protocol = \"openai\"\nidle_timeout_seconds = 30\n\n[notes]\nx = 1\n");
  EXPECT_EQ(s.loaded().settings.model_server_protocol, "openai");
  EXPECT_EQ(s.loaded().settings.model_server_url, "http://b:8080");
  EXPECT_EQ(s.loaded().settings.idle_timeout_seconds, 30);
  EXPECT_EQ(s.loaded().source_of("idle_timeout_seconds"), SettingSource::file);
  EXPECT_GT(s.version(), before);
}

TEST_F(SettingsStoreTest, AListTypedAsWordsIsWrittenAsATomlArray) {
  SettingsStore s = store();
  // The words are split at blanks, with extra blanks ignored, and {elf} is stored as it stands
  // rather than filled in.
  ASSERT_TRUE(s.change("flash_command", " probe-rs run  {elf} "));
  EXPECT_EQ(read_file(file()), "flash_command = [\"probe-rs\", \"run\", \"{elf}\"]\n");
  EXPECT_EQ(s.loaded().settings.flash_command, (std::vector<std::string>{"probe-rs", "run", "{elf}"}));
}

TEST_F(SettingsStoreTest, AnOnOffSettingIsWrittenAsATomlBoolean) {
  SettingsStore s = store();
  // Written without quotes, because the loader refuses a string for this setting.
  ASSERT_TRUE(s.change("language_servers", "false"));
  EXPECT_EQ(read_file(file()), "language_servers = false\n");
  EXPECT_FALSE(s.loaded().settings.language_servers);
}

TEST_F(SettingsStoreTest, AMissingFileIsCreatedAndResetRemovesTheLine) {
  SettingsStore s = store();
  // Creating the store must not create the file; the first change does, along with its folders.
  ASSERT_FALSE(fs::exists(file()));
  const Status made = s.change("theme", "light");
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(read_file(file()), "theme = \"light\"\n");
  EXPECT_EQ(s.loaded().settings.theme, "light");

  // A reset deletes the line, not the file, which stays behind empty. The value and its source
  // both go back to the default.
  ASSERT_TRUE(s.change("theme", std::nullopt));
  EXPECT_EQ(read_file(file()), "");
  EXPECT_EQ(s.loaded().settings.theme, "dark");
  EXPECT_EQ(s.loaded().source_of("theme"), SettingSource::default_value);
}

TEST_F(SettingsStoreTest, RefusalsWriteNothing) {
  // Set before store() is called, so that the model comes from the environment and is read-only.
  extra = {{"OAKBENCH_MODEL", "from-env"}};
  const std::string original = "# keep\nidle_timeout_seconds = 20\n";
  write_file(file(), original);
  SettingsStore s = store();

  // Each case gives the typed text and a part of the message it must produce. The model is refused
  // although "mine" is a fine value: the environment beats the file, so the written line would
  // have no effect.
  struct Case {
    const char* name;
    const char* typed;
    const char* says;
  } cases[] = {
      {"idle_timeout_seconds", "soon", "must be a number"},
      {"idle_timeout_seconds", "-1", "greater than 0"},
      {"model_server_protocol", "grpc", "\"oakbench\", \"openai\" or \"ollama\""},
      {"theme", "purple", "\"dark\" or \"light\""},
      {"max_fix_rounds", "99", "from 0 to 20"},
      {"model", "mine", "OAKBENCH_MODEL"},
      {"no_such_setting", "1", "unknown setting"},
  };
  for (const Case& c : cases) {
    const Status changed = s.change(c.name, c.typed);
    ASSERT_FALSE(changed) << c.name << " = " << c.typed;
    EXPECT_THAT(changed.error().message, HasSubstr(c.says)) << c.name;
  }
  // One look after the loop covers all seven refusals, as a write by one of them would still show
  // here.
  EXPECT_EQ(read_file(file()), original);
  EXPECT_EQ(s.loaded().settings.model, "from-env");
  EXPECT_TRUE(s.read_only("model"));
  EXPECT_FALSE(s.read_only("theme"));
}

TEST_F(SettingsStoreTest, AFileThatDoesNotParseIsNeitherEditedNorApplied) {
  write_file(file(), "theme = \"light\"\n");
  SettingsStore s = store();
  ASSERT_EQ(s.loaded().settings.theme, "light");
  const std::string broken = "theme = \"dark\"\nmodel = \n";
  write_file(file(), broken);

  const Status reloaded = s.reload();
  ASSERT_FALSE(reloaded);
  EXPECT_THAT(reloaded.error().message, HasSubstr("settings.toml:2:"));
  EXPECT_EQ(s.loaded().settings.theme, "light") << "nothing of the broken file applies";

  // The typed value is valid and its key is not in the file, yet the change fails, because a text
  // that does not parse cannot be edited.
  const Status changed = s.change("idle_timeout_seconds", "5");
  ASSERT_FALSE(changed);
  EXPECT_THAT(changed.error().message, HasSubstr("settings.toml:2:"));
  EXPECT_EQ(read_file(file()), broken);
}

TEST_F(SettingsStoreTest, ReloadPicksUpAnEditMadeElsewhere) {
  SettingsStore s = store();
  // TOML drops a line break directly after the opening quotes, so the prompt starts with "two".
  write_file(file(), "max_fix_rounds = 7\nsystem_prompt = '''\ntwo\nlines'''\n");
  ASSERT_TRUE(s.reload());
  EXPECT_EQ(s.loaded().settings.max_fix_rounds, 7);
  EXPECT_EQ(s.loaded().settings.system_prompt, "two\nlines");
  const auto rows = s.rows();
  const auto it = std::find_if(rows.begin(), rows.end(), [](const SettingRow& r) { return r.name == "max_fix_rounds"; });
  ASSERT_NE(it, rows.end());
  EXPECT_EQ(it->value, "7");
  EXPECT_EQ(it->source, SettingSource::file);
  EXPECT_EQ(it->variable, "OAKBENCH_MAX_FIX_ROUNDS");
}

TEST_F(SettingsStoreTest, AFileThatCannotBeWrittenSaysSoAndKeepsItsText) {
  // Permission bits do not stop root, so the write below would succeed and the test would fail for
  // the wrong reason.
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  write_file(file(), "# mine\n");
  // Mode 0444 still lets the store read the file, so the failure comes from the write alone.
  ASSERT_EQ(chmod(file().c_str(), 0444), 0);
  SettingsStore s = store();
  const Status changed = s.change("theme", "light");
  ASSERT_FALSE(changed);
  EXPECT_THAT(changed.error().message, HasSubstr("could not be written"));
  EXPECT_EQ(read_file(file()), "# mine\n");
  // The new theme must not show in memory when it did not reach the file.
  EXPECT_EQ(s.loaded().settings.theme, "dark");
}

}  // namespace
}  // namespace oak
