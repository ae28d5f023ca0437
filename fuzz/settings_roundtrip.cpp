// The settings file: any bytes load without crashing, and the effective
// settings printed from them are TOML that, loaded as a settings file
// again, gives the same values.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <toml++/toml.h>

#include "fuzz_check.hpp"
#include "settings/settings.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("oakbench-fuzz-settings-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

oak::LoadedSettings load_text(std::string_view text, const fs::path& file) {
  {
    // The inner block closes the stream, so the text is flushed to disk before load_settings reads
    // the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // The environment holds just these two variables and none that overrides a setting, so nothing
  // from the machine running the fuzzer is passed in.
  const oak::Environment env{{"HOME", scratch().string()},
                             {std::string(oak::kSettingsFileVariable), file.string()}};
  return oak::load_settings(env);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const oak::LoadedSettings first = load_text(input, scratch() / "settings.toml");
  const std::string printed = oak::effective_settings_toml(first);
  try {
    (void)toml::parse(printed);
  } catch (const toml::parse_error&) {
    // The text is printed before the abort so that the log shows what failed to parse. A string
    // literal is never null, so its negation is false and the check below always fails, with the
    // message as its condition.
    std::fprintf(stderr, "%s\n", printed.c_str());
    FUZZ_REQUIRE(!"the effective settings are TOML");
  }
  const oak::LoadedSettings second = load_text(printed, scratch() / "effective.toml");
  // The fuzzed input may well have problems, so `first` is not checked for them; text the program
  // printed itself must load without one.
  FUZZ_REQUIRE(second.problems.empty());
  FUZZ_REQUIRE(oak::settings_rows(first.settings) == oak::settings_rows(second.settings));
  return 0;
}
