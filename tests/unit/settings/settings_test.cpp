/*
 * Checks how load_settings builds the effective settings: defaults first, then the settings file,
 * then environment variables, with the later source winning. Bad input does not stop a load; it
 * adds a problem that says where it came from, and the value of the weaker source stays. The
 * fixture gives each loading test its own home folder and passes the environment in as a map. The
 * later tests cover the way back out: settings_rows gives name and value pairs, and
 * effective_settings_toml prints text that can itself be loaded as a settings file. Several tests
 * count against kSettingNames, so a new setting needs changes here too.
 */
#include "settings/settings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/toml_text.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::TempDir;
using testing::write_file;

// Turns the problems into their full texts in the order they were reported, so that one
// ElementsAre checks the wording, the order and that nothing else was reported.
std::vector<std::string> described(const LoadedSettings& loaded) {
  std::vector<std::string> lines;
  for (const auto& p : loaded.problems) lines.push_back(describe(p));
  return lines;
}

// A home folder of its own and the settings file under it.
class SettingsTest : public ::testing::Test {
 protected:
  // Returns a fresh map each time; a test copies it and adds variables without affecting the next
  // load.
  Environment env() const { return {{"HOME", home.path().string()}}; }
  fs::path file() const { return home / ".config/oakbench/settings.toml"; }
  void write_settings(std::string_view text) const { write_file(file(), text); }

  TempDir home;
};

TEST_F(SettingsTest, DefaultsLiveUnderTheHomeFolderWhenNothingIsSupplied) {
  const LoadedSettings loaded = load_settings(env());
  const fs::path h = home.path();
  EXPECT_EQ(loaded.settings.model_server_url, "http://127.0.0.1:8000");
  EXPECT_EQ(loaded.settings.hal_path, h / "corvane_riscv_hal/riscv_hal");
  EXPECT_TRUE(loaded.settings.hal_path.is_absolute());
  EXPECT_EQ(loaded.settings.start_script_path, h / "Desktop/riscv.sh");
  EXPECT_EQ(loaded.settings.stop_script_path, h / "Desktop/cleanup_flash_debug.sh");
  EXPECT_EQ(loaded.settings.gpio_template_url, "");
  EXPECT_EQ(loaded.settings.connect_timeout_seconds, 10);
  EXPECT_EQ(loaded.settings.idle_timeout_seconds, 120);
  EXPECT_THAT(loaded.problems, IsEmpty()) << "a missing file is not a problem";
  EXPECT_THAT(loaded.supplied, IsEmpty());
  // A missing file at the default place is told apart by this flag, not by a problem. A missing
  // file that was named by a variable is a problem, as a later test shows.
  EXPECT_FALSE(loaded.file_found);
#ifndef __APPLE__
  // The expected path follows the XDG layout, so it is left unchecked on Apple systems.
  EXPECT_EQ(loaded.file, file());
#endif
}

TEST_F(SettingsTest, FileSuppliesEverySetting) {
  // Holds one line for each name in kSettingNames, with values that differ from the defaults, so a
  // key that is not read shows up as a default. A new setting needs a line here, or the count at
  // the end no longer matches.
  write_settings(R"(model_server_url = "http://10.0.0.5:8000"
hal_path = "/opt/hal"
start_script_path = "/opt/start.sh"
stop_script_path = "/opt/stop.sh"
gpio_template_url = "https://git.example/gpio_template.git"
connect_timeout_seconds = 3
idle_timeout_seconds = 45.5
model_server_protocol = "ollama"
model = "qwen2.5-coder:7b"
system_prompt = "Answer in Rust."
temperature = 0.2
max_answer_bytes = 1048576
max_open_bytes = 2097152
max_generation_seconds = 90
max_log_bytes = 65536
max_fix_rounds = 5
serial_port = "/dev/ttyACM0"
serial_baud = 921600
serial_max_lines = 5000
flash_command = ["probe-rs", "run", "--chip", "{chip}", "{elf}"]
chip = "esp32c3"
language_servers = false
rust_analyzer_command = "/opt/ra/rust-analyzer"
clangd_command = "clangd-14"
theme = "light"
emulator_command = ["qemu-system-riscv32", "-machine", "sifive_e", "-nographic", "-kernel", "{elf}"]
)");
  Environment e = env();
  // Naming the file outright makes the test independent of the platform's default folder.
  e["OAKBENCH_SETTINGS_FILE"] = file().string();
  const LoadedSettings loaded = load_settings(e);
  EXPECT_THAT(described(loaded), IsEmpty());
  EXPECT_TRUE(loaded.file_found);
  EXPECT_EQ(loaded.settings.model_server_url, "http://10.0.0.5:8000");
  EXPECT_EQ(loaded.settings.hal_path, "/opt/hal");
  EXPECT_EQ(loaded.settings.start_script_path, "/opt/start.sh");
  EXPECT_EQ(loaded.settings.stop_script_path, "/opt/stop.sh");
  EXPECT_EQ(loaded.settings.gpio_template_url, "https://git.example/gpio_template.git");
  EXPECT_EQ(loaded.settings.connect_timeout_seconds, 3);
  // Comparing doubles for equality works here: 45.5 has an exact binary form, and the 0.2 below is
  // rounded to the same double in the file and in the test.
  EXPECT_EQ(loaded.settings.idle_timeout_seconds, 45.5);
  EXPECT_EQ(loaded.settings.model_server_protocol, "ollama");
  EXPECT_EQ(loaded.settings.model, "qwen2.5-coder:7b");
  EXPECT_EQ(loaded.settings.system_prompt, "Answer in Rust.");
  EXPECT_EQ(loaded.settings.temperature, 0.2);
  EXPECT_EQ(loaded.settings.max_answer_bytes, 1048576u);
  EXPECT_EQ(loaded.settings.max_open_bytes, 2097152u);
  EXPECT_EQ(loaded.settings.max_generation_seconds, 90);
  EXPECT_EQ(loaded.settings.max_log_bytes, 65536u);
  EXPECT_EQ(loaded.settings.max_fix_rounds, 5);
  EXPECT_EQ(loaded.settings.serial_port, "/dev/ttyACM0");
  EXPECT_EQ(loaded.settings.serial_baud, 921600u);
  EXPECT_EQ(loaded.settings.serial_max_lines, 5000u);
  EXPECT_EQ(loaded.settings.flash_command,
            std::vector<std::string>({"probe-rs", "run", "--chip", "{chip}", "{elf}"}));
  EXPECT_EQ(loaded.settings.chip, "esp32c3");
  EXPECT_FALSE(loaded.settings.language_servers);
  EXPECT_EQ(loaded.settings.rust_analyzer_command, "/opt/ra/rust-analyzer");
  EXPECT_EQ(loaded.settings.clangd_command, "clangd-14");
  EXPECT_EQ(loaded.settings.theme, "light");
  EXPECT_EQ(loaded.settings.emulator_command,
            std::vector<std::string>({"qemu-system-riscv32", "-machine", "sifive_e", "-nographic", "-kernel", "{elf}"}));
  // The count shows that nothing is missing; the loop then names the setting whose source is
  // wrong.
  EXPECT_EQ(loaded.supplied.size(), std::size(kSettingNames));
  for (const auto name : kSettingNames) EXPECT_EQ(loaded.source_of(name), SettingSource::file) << name;
}

TEST_F(SettingsTest, TheFlashCommandIsAnArgumentVectorInTheFileOrTheEnvironment) {
  // A variable may hold a TOML array or plain words. The array form is needed when an argument
  // contains blanks, such as "program {elf} verify reset exit", since plain words are split at
  // each run of blanks. An empty array is accepted and gives no words.
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {R"(["openocd", "-f", "board/x.cfg", "-c", "program {elf} verify reset exit"])",
       {"openocd", "-f", "board/x.cfg", "-c", "program {elf} verify reset exit"}},
      {"  probe-rs  run --chip {chip} {elf} ", {"probe-rs", "run", "--chip", "{chip}", "{elf}"}},
      {"[]", {}},
  };
  for (const auto& c : cases) {
    Environment e = env();
    e["OAKBENCH_FLASH_COMMAND"] = c.text;
    const LoadedSettings loaded = load_settings(e);
    EXPECT_THAT(described(loaded), IsEmpty()) << c.text;
    EXPECT_EQ(loaded.settings.flash_command, c.words) << c.text;
  }
  Environment e = env();
  // An array with one element that is not a string is refused as a whole. The message shows the
  // variable's text as typed, with its inner quotes unescaped.
  e["OAKBENCH_FLASH_COMMAND"] = "[\"probe-rs\", 3]";
  e["OAKBENCH_SERIAL_BAUD"] = "0";
  // The file is stricter than the environment: words in one string, accepted from a variable, are
  // refused here because TOML has a real array type. The line count is twice the upper limit of
  // 10000000.
  write_settings("flash_command = \"probe-rs run\"\nserial_max_lines = 20000000\n");
  e["OAKBENCH_SETTINGS_FILE"] = file().string();
  const auto problems = described(load_settings(e));
  // Contains leaves the order open; this test is about the wording for each source, not about
  // which problem comes first.
  EXPECT_THAT(problems, Contains(HasSubstr("`flash_command` must be an array of strings, found a string")));
  EXPECT_THAT(problems, Contains(HasSubstr("`serial_max_lines` must be from 1 to 10000000 lines, found 20000000")));
  EXPECT_THAT(problems,
              Contains("OAKBENCH_FLASH_COMMAND: `flash_command` must be an array of strings, found \"[\"probe-rs\", 3]\""));
  EXPECT_THAT(problems, Contains("OAKBENCH_SERIAL_BAUD: `serial_baud` must be from 1 to 20000000, found 0"));
}

TEST_F(SettingsTest, LanguageServersSwitchFromTheEnvironment) {
  Environment e = env();
  e["OAKBENCH_LANGUAGE_SERVERS"] = "false";
  e["OAKBENCH_CLANGD_COMMAND"] = "/usr/bin/clangd-14";
  LoadedSettings loaded = load_settings(e);
  EXPECT_THAT(described(loaded), IsEmpty());
  EXPECT_FALSE(loaded.settings.language_servers);
  EXPECT_EQ(loaded.settings.clangd_command, "/usr/bin/clangd-14");
  // An unknown word is neither true nor false: it is reported and the default, true, stays in
  // force.
  e["OAKBENCH_LANGUAGE_SERVERS"] = "maybe";
  loaded = load_settings(e);
  EXPECT_THAT(described(loaded),
              ElementsAre("OAKBENCH_LANGUAGE_SERVERS: `language_servers` must be true or false, found \"maybe\""));
  EXPECT_TRUE(loaded.settings.language_servers);
}

TEST_F(SettingsTest, EnvironmentBeatsTheFile) {
  // The URL is set in both places, the idle time-out in the file and the connect time-out in the
  // environment, so each way of combining the sources appears once.
  write_settings("model_server_url = \"http://from-file:8000\"\nidle_timeout_seconds = 30\n");
  Environment e = env();
  e["OAKBENCH_MODEL_SERVER_URL"] = "http://from-env:8000";
  // Blanks around a number in a variable are ignored, so this reads as 2.5 without a problem.
  e["OAKBENCH_CONNECT_TIMEOUT_SECONDS"] = " 2.5 ";
  const LoadedSettings loaded = load_settings(e);
  EXPECT_THAT(described(loaded), IsEmpty());
  EXPECT_EQ(loaded.settings.model_server_url, "http://from-env:8000");
  EXPECT_EQ(loaded.settings.idle_timeout_seconds, 30);
  EXPECT_EQ(loaded.settings.connect_timeout_seconds, 2.5);
  EXPECT_EQ(loaded.source_of("model_server_url"), SettingSource::environment);
  EXPECT_EQ(loaded.source_of("idle_timeout_seconds"), SettingSource::file);
  EXPECT_EQ(loaded.source_of("hal_path"), SettingSource::default_value);
  // The list follows the order of the settings, not of the sources: the connect time-out from the
  // environment stands before the idle time-out from the file. The URL, given by both, is listed
  // once.
  EXPECT_THAT(loaded.supplied,
              ElementsAre("model_server_url", "connect_timeout_seconds", "idle_timeout_seconds"));
  EXPECT_TRUE(loaded.was_supplied("model_server_url"));
  EXPECT_FALSE(loaded.was_supplied("hal_path"));
}

TEST_F(SettingsTest, EmptyEnvironmentVariableCountsAsUnset) {
  Environment e = env();
  // Without this rule the empty time-out would be reported as not being a number. The rule covers
  // the empty text alone; a variable holding just blanks is still reported, as a later test shows.
  e["OAKBENCH_MODEL_SERVER_URL"] = "";
  e["OAKBENCH_IDLE_TIMEOUT_SECONDS"] = "";
  const LoadedSettings loaded = load_settings(e);
  EXPECT_THAT(described(loaded), IsEmpty());
  EXPECT_EQ(loaded.settings.model_server_url, "http://127.0.0.1:8000");
  EXPECT_THAT(loaded.supplied, IsEmpty());
}

TEST_F(SettingsTest, MalformedFileKeepsEveryDefaultAndNamesTheLine) {
  write_settings("model_server_url = \"http://from-file:8000\"\n\nidle_timeout_seconds = \n");
  Environment e = env();
  e["OAKBENCH_HAL_PATH"] = "/env/hal";
  const LoadedSettings loaded = load_settings(e);
  // Stops the test when the list is not exactly one long, as the next lines read its first
  // element.
  ASSERT_EQ(loaded.problems.size(), 1u);
  EXPECT_EQ(loaded.problems[0].where, file().string() + ":3");
  EXPECT_THAT(describe(loaded.problems[0]), HasSubstr("no setting was read from this file"));
  EXPECT_EQ(loaded.settings.model_server_url, "http://127.0.0.1:8000");
  EXPECT_EQ(loaded.settings.idle_timeout_seconds, 120);
  EXPECT_EQ(loaded.settings.hal_path, "/env/hal") << "the environment still applies";
  EXPECT_THAT(loaded.supplied, ElementsAre("hal_path"));
}

// One bad line among good ones: the problem names file, line and key, and
// every other key is still read.
struct BadFileCase {
  // Becomes the end of the test's name, so it must be unique and hold just letters, digits and
  // underscores.
  std::string name;
  std::string bad_line;  // written as line 3, the last (a table header takes the keys after it)
  std::string message;   // exactly what describe() says after "<file>:3: "
};

// Takes the parameter interface alone, because SettingsTest already derives from ::testing::Test
// and TestWithParam would bring in that base a second time.
class BadValueInFile : public SettingsTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadValueInFile, ReportsFileLineAndKeyAndReadsTheRest) {
  write_settings("model_server_url = \"http://good:1\"\nconnect_timeout_seconds = 7\n" +
                 GetParam().bad_line + "\n");
  const LoadedSettings loaded = load_settings(env());
  // Exactly one problem may come from the bad line, with no follow-up message about the same key.
  EXPECT_THAT(described(loaded), ElementsAre(file().string() + ":3: " + GetParam().message));
  EXPECT_EQ(loaded.settings.model_server_url, "http://good:1");
  EXPECT_EQ(loaded.settings.connect_timeout_seconds, 7);
  // These two defaults also hold in the cases whose bad line sets that very key, which shows that
  // a refused value is not stored.
  EXPECT_EQ(loaded.settings.idle_timeout_seconds, 120);
  EXPECT_EQ(loaded.settings.hal_path, home.path() / "corvane_riscv_hal/riscv_hal");
  EXPECT_THAT(loaded.supplied, ElementsAre("model_server_url", "connect_timeout_seconds"));
}

// The type is checked before the range: a wrong type is reported by its name ("found a string"), a
// value out of range by the value itself ("found -1"). A name close to a known one gets a
// suggestion, others the full list, so adding a setting changes the FarFromAnyName text. The nan
// case needs care in the range check, since comparisons such as nan <= 0 and nan > 86400 are both
// false. The message for api_key must not repeat the key's value.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadValueInFile,
    ::testing::Values(
        BadFileCase{"NumberGivenAsString", "idle_timeout_seconds = \"soon\"",
                    "`idle_timeout_seconds` must be a number, found a string"},
        BadFileCase{"PathGivenAsNumber", "hal_path = 5", "`hal_path` must be a string, found an integer"},
        BadFileCase{"UrlGivenAsArray", "gpio_template_url = [\"a\"]",
                    "`gpio_template_url` must be a string, found an array"},
        BadFileCase{"NegativeTimeOut", "idle_timeout_seconds = -1",
                    "`idle_timeout_seconds` must be greater than 0 and at most 86400 seconds, found -1"},
        BadFileCase{"NotANumberTimeOut", "idle_timeout_seconds = nan",
                    "`idle_timeout_seconds` must be greater than 0 and at most 86400 seconds, found nan"},
        BadFileCase{"MisspelledKey", "idel_timeout_seconds = 5",
                    "unknown setting `idel_timeout_seconds`; did you mean `idle_timeout_seconds`?"},
        BadFileCase{"UnknownTable", "[server]",
                    "unknown setting `server` (a table); settings are plain keys, before any [table] "
                    "header"},
        BadFileCase{"FarFromAnyName", "colour = \"blue\"",
                    "unknown setting `colour`; known settings are model_server_url, hal_path, "
                    "start_script_path, stop_script_path, gpio_template_url, connect_timeout_seconds, "
                    "idle_timeout_seconds, model_server_protocol, model, system_prompt, temperature, "
                    "max_answer_bytes, max_open_bytes, max_generation_seconds, max_log_bytes, max_fix_rounds, serial_port, serial_baud, "
                    "serial_max_lines, flash_command, chip, language_servers, rust_analyzer_command, clangd_command, theme, emulator_command"},
        BadFileCase{"UnknownProtocol", "model_server_protocol = \"OpenAI\"",
                    "`model_server_protocol` must be \"oakbench\", \"openai\" or \"ollama\", found \"OpenAI\""},
        BadFileCase{"TemperatureTooHigh", "temperature = 2.5", "`temperature` must be from 0 to 2, found 2.5"},
        BadFileCase{"AnswerCapAsFraction", "max_answer_bytes = 1.5",
                    "`max_answer_bytes` must be a whole number, found a floating-point number"},
        BadFileCase{"AnswerCapZero", "max_answer_bytes = 0",
                    "`max_answer_bytes` must be from 1 to 1073741824 bytes, found 0"},
        BadFileCase{"TooManyFixRounds", "max_fix_rounds = 21",
                    "`max_fix_rounds` must be a whole number from 0 to 20, found 21"},
        BadFileCase{"NegativeFixRounds", "max_fix_rounds = -1",
                    "`max_fix_rounds` must be a whole number from 0 to 20, found -1"},
        BadFileCase{"FixRoundsAsText", "max_fix_rounds = \"3\"",
                    "`max_fix_rounds` must be a whole number, found a string"},
        BadFileCase{"SwitchGivenAsText", "language_servers = \"no\"",
                    "`language_servers` must be true or false, found a string"},
        BadFileCase{"ApiKeyInTheFile", "api_key = \"sk-secret\"",
                    "unknown setting `api_key`; the API key is read only from the environment variable "
                    "OAKBENCH_API_KEY, so that it is never stored in a file"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SettingsTest, ProblemsFollowTheFileOrderNotTheKeyOrder) {
  write_settings("zzz = 1\nhal_path = false\naaa = 2\n");
  const LoadedSettings loaded = load_settings(env());
  ASSERT_EQ(loaded.problems.size(), 3u);
  EXPECT_EQ(loaded.problems[0].where, file().string() + ":1");
  EXPECT_EQ(loaded.problems[1].where, file().string() + ":2");
  EXPECT_EQ(loaded.problems[2].where, file().string() + ":3");
}

// The text of the variable, and what the problem must say after the variable's name and a colon.
struct EnvTimeOutCase {
  std::string value;
  std::string message;
};

TEST_F(SettingsTest, UnusableTimeOutInTheEnvironmentIsReportedAndTheFileValueKept) {
  // The file's 30 differs from the default 120, so the test can tell which of the two a refused
  // variable falls back to.
  write_settings("idle_timeout_seconds = 30\n");
  // The whole text must be a number, so "10s" is refused rather than read as 10. Text that is no
  // number is quoted as typed, blanks included. Text that reads as a number but is out of range is
  // printed from the number, which is why 1e300 comes back as 1e+300; inf takes the same path.
  const EnvTimeOutCase cases[] = {
      {"abc", "`idle_timeout_seconds` must be a number, found \"abc\""},
      {"10s", "`idle_timeout_seconds` must be a number, found \"10s\""},
      {"   ", "`idle_timeout_seconds` must be a number, found \"   \""},
      {"0", "`idle_timeout_seconds` must be greater than 0 and at most 86400 seconds, found 0"},
      {"-3", "`idle_timeout_seconds` must be greater than 0 and at most 86400 seconds, found -3"},
      {"inf", "`idle_timeout_seconds` must be greater than 0 and at most 86400 seconds, found inf"},
      {"1e300", "`idle_timeout_seconds` must be greater than 0 and at most 86400 seconds, found 1e+300"},
  };
  for (const auto& c : cases) {
    Environment e = env();
    e["OAKBENCH_IDLE_TIMEOUT_SECONDS"] = c.value;
    const LoadedSettings loaded = load_settings(e);
    EXPECT_THAT(described(loaded), ElementsAre("OAKBENCH_IDLE_TIMEOUT_SECONDS: " + c.message)) << c.value;
    EXPECT_EQ(loaded.settings.idle_timeout_seconds, 30) << c.value;
    // A refused variable does not count as the source; the setting still belongs to the file.
    EXPECT_EQ(loaded.source_of("idle_timeout_seconds"), SettingSource::file) << c.value;
  }
}

TEST_F(SettingsTest, TildeAtTheStartOfAPathMeansHome) {
  // The tilde is replaced when it stands alone or is followed by a slash. "~other" would mean
  // another user's home in a shell; here it is kept as typed, and without a problem.
  write_settings("hal_path = \"~/hal\"\nstart_script_path = \"~other/start.sh\"\n");
  Environment e = env();
  e["OAKBENCH_STOP_SCRIPT_PATH"] = "~";
  // The URL is not a path setting, so its tilde must stay.
  e["OAKBENCH_MODEL_SERVER_URL"] = "~/not-a-path";
  const LoadedSettings loaded = load_settings(e);
  EXPECT_THAT(described(loaded), IsEmpty());
  EXPECT_EQ(loaded.settings.hal_path, home.path() / "hal");
  EXPECT_EQ(loaded.settings.start_script_path, "~other/start.sh");
  EXPECT_EQ(loaded.settings.stop_script_path, home.path());
  EXPECT_EQ(loaded.settings.model_server_url, "~/not-a-path");
}

#ifndef __APPLE__
// The order is OAKBENCH_SETTINGS_FILE, then XDG_CONFIG_HOME, then .config under HOME. An empty or
// relative XDG_CONFIG_HOME is passed over, so "rel/cfg" gives the same path as no variable at all.
// A tilde in the named file is replaced by HOME, turning "~/my.toml" into "/h/my.toml".
TEST(SettingsFilePath, FollowsXdgConfigHomeThenHome) {
  struct Case {
    Environment env;
    fs::path expected;
  };
  const Case cases[] = {
      {{{"HOME", "/h"}}, "/h/.config/oakbench/settings.toml"},
      {{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/xdg"}}, "/xdg/oakbench/settings.toml"},
      {{{"HOME", "/h"}, {"XDG_CONFIG_HOME", ""}}, "/h/.config/oakbench/settings.toml"},
      {{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "rel/cfg"}}, "/h/.config/oakbench/settings.toml"},
      {{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/xdg"}, {"OAKBENCH_SETTINGS_FILE", "~/my.toml"}}, "/h/my.toml"},
      {{{"HOME", "/h"}, {"OAKBENCH_SETTINGS_FILE", "/etc/ob.toml"}}, "/etc/ob.toml"},
  };
  for (const auto& c : cases) EXPECT_EQ(settings_file_path(c.env), c.expected) << c.expected;
}

TEST_F(SettingsTest, FileUnderXdgConfigHomeIsRead) {
  // Both places hold a file, each with its own URL, so the loaded URL tells which one was used.
  TempDir xdg;
  write_file(xdg / "oakbench/settings.toml", "model_server_url = \"http://xdg:1\"\n");
  write_settings("model_server_url = \"http://home:1\"\n");
  Environment e = env();
  e["XDG_CONFIG_HOME"] = xdg.path().string();
  const LoadedSettings loaded = load_settings(e);
  EXPECT_EQ(loaded.settings.model_server_url, "http://xdg:1");
  EXPECT_EQ(loaded.file, xdg / "oakbench/settings.toml");
}
#endif

TEST_F(SettingsTest, NamedFileThatIsMissingOrAFolderIsReported) {
  Environment e = env();
  // Naming a file states that it should exist, so a missing one is reported here, unlike a missing
  // file at the default place.
  e["OAKBENCH_SETTINGS_FILE"] = (home / "nope.toml").string();
  EXPECT_THAT(described(load_settings(e)),
              ElementsAre((home / "nope.toml").string() +
                          ": settings file not found (named by OAKBENCH_SETTINGS_FILE)"));
  // A folder exists and would pass a plain existence check, so it has a message of its own. The
  // defaults still apply.
  e["OAKBENCH_SETTINGS_FILE"] = home.path().string();
  const LoadedSettings loaded = load_settings(e);
  EXPECT_THAT(described(loaded), ElementsAre(home.path().string() + ": is a folder, not a settings file"));
  EXPECT_EQ(loaded.settings.model_server_url, "http://127.0.0.1:8000");
}

TEST(SettingsRows, ListEveryEffectiveValueInDisplayOrder) {
  // The folder /h need not exist, because the default paths are built from it without looking at
  // the disk.
  Settings s = default_settings("/h");
  // A fraction next to the whole 10 of the connect time-out shows the number format: "2.5" and
  // "10", with no trailing zeros.
  s.idle_timeout_seconds = 2.5;
  const auto rows = settings_rows(s);
  using Row = std::pair<std::string, std::string>;
  // Values are plain text without TOML quotes. An unset temperature gives an empty text, while an
  // empty command gives "[]". The byte limits are powers of two: 8388608 is 8 * 1024 * 1024, and
  // 33554432 is four times that. ElementsAre fixes the order and the count, so a new setting needs
  // a row at its place.
  EXPECT_THAT(rows, ElementsAre(Row{"model_server_url", "http://127.0.0.1:8000"},
                                Row{"hal_path", "/h/corvane_riscv_hal/riscv_hal"},
                                Row{"start_script_path", "/h/Desktop/riscv.sh"},
                                Row{"stop_script_path", "/h/Desktop/cleanup_flash_debug.sh"},
                                Row{"gpio_template_url", ""}, Row{"connect_timeout_seconds", "10"},
                                Row{"idle_timeout_seconds", "2.5"}, Row{"model_server_protocol", "oakbench"},
                                Row{"model", ""}, Row{"system_prompt", std::string(kDefaultSystemPrompt)},
                                Row{"temperature", ""}, Row{"max_answer_bytes", "8388608"},
                                Row{"max_open_bytes", "33554432"}, Row{"max_generation_seconds", "600"},
                                Row{"max_log_bytes", "16777216"}, Row{"max_fix_rounds", "3"},
                                Row{"serial_port", ""}, Row{"serial_baud", "115200"},
                                Row{"serial_max_lines", "100000"}, Row{"flash_command", "[]"}, Row{"chip", ""},
                                Row{"language_servers", "true"}, Row{"rust_analyzer_command", "rust-analyzer"},
                                Row{"clangd_command", "clangd"}, Row{"theme", "dark"},
                                Row{"emulator_command", "[]"}));
}

TEST_F(SettingsTest, ApiKeyComesFromTheEnvironmentAndIsNeverPrinted) {
  Environment e = env();
  // The key reaches the settings, but it has no entry in the rows or in the printout.
  e["OAKBENCH_API_KEY"] = "sk-very-secret-123";
  e["OAKBENCH_TEMPERATURE"] = "0.7";
  const LoadedSettings loaded = load_settings(e);
  EXPECT_EQ(loaded.settings.api_key, "sk-very-secret-123");
  EXPECT_EQ(loaded.settings.temperature, 0.7);
  const std::string printed = effective_settings_toml(loaded);
  // Searching for the first part of the key also catches a copy that was cut short.
  EXPECT_THAT(printed, Not(HasSubstr("sk-very-secret")));
  for (const auto& [name, value] : settings_rows(loaded.settings)) EXPECT_THAT(value, Not(HasSubstr("sk-very")));
}

TEST_F(SettingsTest, PrintedSettingsNameTheirSourceAndReadBackAsTheSameSettings) {
  write_settings("hal_path = '/odd \"quoted\" \\ path'\nidle_timeout_seconds = 30\nbogus = 1\n");
  Environment e = env();
  e["OAKBENCH_GPIO_TEMPLATE_URL"] = "https://git.example/t.git";
  const LoadedSettings loaded = load_settings(e);
  const std::string printed = effective_settings_toml(loaded);

  EXPECT_THAT(printed, HasSubstr("# settings file: " + file().string() + "\n"));
  // The line breaks in the searched text pin down the whole line, from the key to the comment that
  // names the source.
  EXPECT_THAT(printed, HasSubstr("\nmodel_server_url = \"http://127.0.0.1:8000\"  # default\n"));
  EXPECT_THAT(printed, HasSubstr("\nhal_path = \"/odd \\\"quoted\\\" \\\\ path\"  # file\n"));
  EXPECT_THAT(printed, HasSubstr("\ngpio_template_url = \"https://git.example/t.git\"  # environment\n"));
  EXPECT_THAT(printed, HasSubstr("\nidle_timeout_seconds = 30  # file\n"));
  // Problems are printed as comments, which keeps the output valid TOML and keeps the unknown key
  // out of the next load.
  EXPECT_THAT(printed, HasSubstr("\n# problem: " + file().string() + ":3: unknown setting `bogus`"));
  // A value that is not set has no TOML form: it stays a comment.
  EXPECT_THAT(printed, HasSubstr("\n# temperature is not set  # default\n"));

  // The printout is itself a settings file giving the same values.
  TempDir other;
  write_file(other / "printed.toml", printed);
  // A different HOME proves that the paths come from the printed text: had one been left out, its
  // default would now lie under /elsewhere and the rows would differ.
  const LoadedSettings again = load_settings({{"HOME", "/elsewhere"},
                                              {"OAKBENCH_SETTINGS_FILE", (other / "printed.toml").string()}});
  EXPECT_THAT(described(again), IsEmpty());
  // Compares names and values but not sources, since values that were defaults now come from a
  // file.
  EXPECT_EQ(settings_rows(again.settings), settings_rows(loaded.settings));
}

TEST_F(SettingsTest, PrintedSettingsStayValidTomlWhateverTheFileNameAndProblemsHold) {
  // A line break in the file's name and in a value would end a comment and
  // start a line of their own; \x01 and \x7F are not allowed in a comment.
  const fs::path named = home / "odd\nmodel = \"from name\"\x1B" / "settings.toml";
  // The doubled backslash leaves \n for the TOML parser, so the path itself contains a line feed.
  write_file(named, "hal_path = \"/hal\\nx\"\nbogus = 1\n");
  Environment e = env();
  e["OAKBENCH_SETTINGS_FILE"] = named.string();
  // Starts with a digit but is no number, so it is refused and its text, control characters
  // included, goes into a problem that is printed later.
  e["OAKBENCH_IDLE_TIMEOUT_SECONDS"] = "5\n[injected]\x01\x7F\r";
  const LoadedSettings loaded = load_settings(e);
  // One problem for the unknown key and one for the time-out.
  ASSERT_EQ(loaded.problems.size(), 2u);
  const std::string printed = effective_settings_toml(loaded);

  // Parses the printout directly, so that a break shows as a syntax error and not just as a
  // difference between settings.
  const auto parsed = testing::parse_toml(printed);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message << "\n" << printed;
  // A table header that got out of its comment would change this count, and a second model line
  // would already have failed the parse as a duplicate key.
  EXPECT_EQ(parsed->size(), std::size(kSettingNames) - 1) << printed;  // temperature is a comment
  // One line for the file, one per setting, one per problem.
  const auto lines = static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '\n'));
  // With 26 names this makes 1 + 26 + 2 = 29 lines. A line break left unescaped in a name, value
  // or problem would raise the number.
  EXPECT_EQ(lines, 1 + std::size(kSettingNames) + 2) << printed;
  EXPECT_THAT(printed, HasSubstr("# settings file: " + home.path().string() + "/odd\\nmodel = \"from name\"\\u001B/"));
  EXPECT_THAT(printed, HasSubstr("found \"5\\n[injected]\\u0001\\u007F\\r\"\n"));

  TempDir other;
  write_file(other / "printed.toml", printed);
  const LoadedSettings again = load_settings({{"HOME", "/elsewhere"},
                                              {"OAKBENCH_SETTINGS_FILE", (other / "printed.toml").string()}});
  EXPECT_THAT(described(again), IsEmpty());
  EXPECT_EQ(settings_rows(again.settings), settings_rows(loaded.settings));
  // The line feed in the path was printed as an escape and read back as a real one, so escaping
  // loses nothing.
  EXPECT_EQ(again.settings.hal_path, "/hal\nx");
}

}  // namespace
}  // namespace oak
