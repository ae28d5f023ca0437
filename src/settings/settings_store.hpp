#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.hpp"
#include "util/result.hpp"

namespace oak {

// One setting as the settings view shows it.
struct SettingRow {
  std::string name;
  std::string value;  // as settings_rows() shows it
  SettingSource source = SettingSource::default_value;
  // "OAKBENCH_MODEL": set, it wins over the file and the value is read-only.
  std::string variable;
};

// The settings in effect and where they came from, and the changes a user
// makes to them: each is written into the settings file (keeping its other
// lines) and read back whole, so the file stays the one truth.
class SettingsStore {
 public:
  // `env` is the environment the program started with; `loaded` what it read then.
  SettingsStore(Environment env, LoadedSettings loaded);
  // Knows no file: every change is refused.
  SettingsStore() = default;

  const LoadedSettings& loaded() const { return loaded_; }
  const std::filesystem::path& file() const { return loaded_.file; }
  // Counts every change of `loaded()`, so views know when to refresh.
  std::uint64_t version() const { return version_; }

  std::vector<SettingRow> rows() const;
  bool read_only(std::string_view name) const;

  // Writes `typed` (a value as a user types it; none: back to the default)
  // for `name` into the file, safely, then reads the settings again. An
  // unusable value, a setting an OAKBENCH_* variable holds, a file that does
  // not parse or cannot be written: an error saying so, and nothing written.
  Status change(std::string_view name, std::optional<std::string_view> typed);

  // Reads the file again. One that is not valid TOML changes nothing: the
  // error names its line ("…/settings.toml:3: …").
  Status reload();

 private:
  Environment env_;
  LoadedSettings loaded_;
  std::uint64_t version_ = 0;
};

}  // namespace oak
