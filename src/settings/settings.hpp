#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace oak {

// Values a user's installation supplies. Defaults are filled in by
// default_settings(); a TOML file and OAKBENCH_<NAME> environment variables
// override them in that order.
struct Settings {
  std::string model_server_url;
  std::filesystem::path hal_path;
  std::filesystem::path start_script_path;
  std::filesystem::path stop_script_path;
  std::string gpio_template_url;
  double connect_timeout_seconds = 10;
  double idle_timeout_seconds = 120;
  // "oakbench", "openai" or "ollama".
  std::string model_server_protocol = "oakbench";
  std::string model;
  std::string system_prompt;
  std::optional<double> temperature;  // none: the server's own default
  std::uint64_t max_answer_bytes = 8 * 1024 * 1024;
  std::uint64_t max_open_bytes = 32 * 1024 * 1024;
  // A generation that has not ended after this long is stopped, however
  // steadily its server trickles bytes.
  double max_generation_seconds = 600;
  // The output log keeps at most this much of a tool's output.
  std::uint64_t max_log_bytes = 16 * 1024 * 1024;
  // Run & Fix: rounds that send a build's errors back, after the first.
  int max_fix_rounds = 3;
  // The Serial view: the port it connects to when it opens (empty: none),
  // its rate, and how many lines it keeps.
  std::string serial_port;
  std::uint64_t serial_baud = 115200;
  std::uint64_t serial_max_lines = 100000;
  // Upload: the flashing tool's argument vector, "{elf}" and "{chip}" standing
  // for the program and the `chip` setting; empty runs the start script.
  std::vector<std::string> flash_command;
  std::string chip;
  // Language servers: off, or the programs to run (looked up on PATH; the
  // defaults also try `rustup which rust-analyzer` and clangd-NN).
  bool language_servers = true;
  std::string rust_analyzer_command = "rust-analyzer";
  std::string clangd_command = "clangd";
  // "dark" or "light": the window's colours, also chosen with "Dark Theme".
  std::string theme = "dark";
  // The emulator's argument vector, "{elf}" standing for the program; empty
  // runs QEMU's RISC-V virt machine (board/emulator.hpp).
  std::vector<std::string> emulator_command;

  // Not settings of the file: the API key comes only from the environment
  // (OAKBENCH_API_KEY) so that it is never written anywhere, and the state
  // and cache folders follow the platform's rules.
  std::string api_key;
  std::filesystem::path state_directory;
  std::filesystem::path cache_directory;
};

// The system prompt used when the user gives none.
extern const std::string_view kDefaultSystemPrompt;

// Setting names in display order; they are also the file's keys.
inline constexpr std::string_view kSettingNames[] = {
    "model_server_url",  "hal_path",          "start_script_path",    "stop_script_path",
    "gpio_template_url", "connect_timeout_seconds", "idle_timeout_seconds", "model_server_protocol",
    "model",             "system_prompt",     "temperature",          "max_answer_bytes",
    "max_open_bytes",    "max_generation_seconds", "max_log_bytes", "max_fix_rounds",
    "serial_port",       "serial_baud",       "serial_max_lines",     "flash_command",
    "chip",
    "language_servers",  "rust_analyzer_command", "clangd_command",
    "theme",
    "emulator_command",
};

// The environment variable that carries the model server's API key.
inline constexpr std::string_view kApiKeyVariable = "OAKBENCH_API_KEY";

// Names the settings file explicitly, bypassing the platform's folder.
inline constexpr std::string_view kSettingsFileVariable = "OAKBENCH_SETTINGS_FILE";

struct SettingsProblem {
  std::string where;  // "/home/u/.config/oakbench/settings.toml:3" or "OAKBENCH_IDLE_TIMEOUT_SECONDS"
  std::string what;
};

enum class SettingSource { default_value, file, environment };

struct LoadedSettings {
  Settings settings;
  std::vector<SettingsProblem> problems;
  // Names the user supplied (from the file or the environment), so callers
  // can tell a default from a choice.
  std::vector<std::string> supplied;
  // The settings file that was consulted, and whether it existed.
  std::filesystem::path file;
  bool file_found = false;

  bool was_supplied(std::string_view name) const;
  // Where the effective value of `name` came from.
  SettingSource source_of(std::string_view name) const;

  // Only the layer that supplied each name last; `supplied` lists the same names.
  std::map<std::string, SettingSource, std::less<>> sources;
};

using Environment = std::map<std::string, std::string>;

Settings default_settings(const std::filesystem::path& home);

// $HOME if set, else the user database's home folder; empty if neither.
std::filesystem::path home_directory(const Environment& env);

// Where the settings file lives on this platform, given the environment.
std::filesystem::path settings_file_path(const Environment& env);

LoadedSettings load_settings(const Environment& env);

// The process's own environment, as a map.
Environment process_environment();

// "OAKBENCH_" and the upper-cased name.
std::string environment_variable_for(std::string_view name);

// One line per problem, for standard error and the status line.
std::string describe(const SettingsProblem& problem);

// Name/value pairs in display order, for the settings panel.
std::vector<std::pair<std::string, std::string>> settings_rows(const Settings& settings);

// The settings read from `bytes`, the text of the file `file` (shown in
// problems as its place), over the defaults; then the environment's.
LoadedSettings load_settings_text(const Environment& env, const std::filesystem::path& file, std::string_view bytes);

// The TOML form of a value typed for `name` ("\"openai\"", "30"), or what is
// wrong with it, in the words the loader uses.
Result<std::string> setting_toml_value(std::string_view name, std::string_view typed);

// The effective settings as TOML lines `name = value  # <source>`, source
// being "default", "file" or "environment", preceded by a comment naming the
// file and followed by one comment per problem.
std::string effective_settings_toml(const LoadedSettings& loaded);

}  // namespace oak
