/*
 * Holds the settings in effect and changes them by way of the settings file. A change is checked,
 * spliced into the file's current text and written; then `reload` reads the file back and replaces
 * `loaded_`, so memory is not patched directly. `version_` rises with each replacement, which
 * tells views to refresh. The checks come before the first write, so a refused change leaves the
 * file alone.
 */
#include "settings/settings_store.hpp"

#include <algorithm>
#include <system_error>

#include "settings/settings_file_edit.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;

// The file's text; a file not there yet is empty.
Result<std::string> current_text(const fs::path& file) {
  std::error_code ec;
  // `symlink_status` looks at the link itself: a link whose target is gone is not taken for a
  // missing file and goes on to `read_whole_file`.
  if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return std::string();
  return read_whole_file(file);
}

}  // namespace

SettingsStore::SettingsStore(Environment env, LoadedSettings loaded) : env_(std::move(env)), loaded_(std::move(loaded)) {}

std::vector<SettingRow> SettingsStore::rows() const {
  std::vector<SettingRow> rows;
  for (auto& [name, value] : settings_rows(loaded_.settings))
    rows.push_back({name, std::move(value), loaded_.source_of(name), environment_variable_for(name)});
  return rows;
}

bool SettingsStore::read_only(std::string_view name) const {
  return loaded_.source_of(name) == SettingSource::environment;
}

Status SettingsStore::change(std::string_view name, std::optional<std::string_view> typed) {
  if (loaded_.file.empty()) return Error{"no settings file is known"};
  const std::string where = path_display(loaded_.file);
  // The variable wins over the file, so an edit here would have no visible effect.
  if (read_only(name))
    return Error{environment_variable_for(name) + " sets `" + std::string(name) +
                 "`; change or unset that variable to change it here"};
  // Left empty, this means the setting is to be removed from the file.
  std::optional<std::string> value;
  if (typed) {
    auto toml = setting_toml_value(name, *typed);
    if (!toml) return toml.error();
    value = std::move(*toml);
  }
  const auto text = current_text(loaded_.file);
  if (!text) return Error{where + " could not be read: " + text.error().message};
  // The edit functions parse too, but checking first lets the message carry the file and line in
  // the same form as `reload`.
  if (const auto error = toml_syntax_error(*text))
    return Error{where + ":" + std::to_string(error->line) + ": " + error->what + "; nothing was written"};
  auto edited = value ? with_setting(*text, name, *value) : without_setting(*text, name);
  if (!edited) return Error{where + ": " + edited.error().message};
  // Nothing to write, yet the file may have been edited elsewhere since the last load. Resetting a
  // setting when there is no file also ends here, so no empty file is made.
  if (*edited == *text) return reload();
  std::error_code ec;
  fs::create_directories(loaded_.file.parent_path(), ec);
  // An existing folder is no error, though `create_directories` then returns false; hence the test
  // of `ec`.
  if (ec) return Error{"the folder of " + where + " could not be made: " + ec.message()};
  if (const Status written = write_file_atomically(loaded_.file, *edited); !written)
    return Error{where + " could not be written: " + written.error().message};
  return reload();
}

Status SettingsStore::reload() {
  if (loaded_.file.empty()) return Error{"no settings file is known"};
  const std::string where = path_display(loaded_.file);
  const auto text = current_text(loaded_.file);
  if (!text) return Error{where + " could not be read: " + text.error().message};
  if (const auto error = toml_syntax_error(*text))
    return Error{where + ":" + std::to_string(error->line) + ": " + error->what + "; nothing was applied"};
  std::error_code ec;
  // The text just checked is the text loaded, so a write in between cannot bring in unchecked
  // content. The error returns above leave both `loaded_` and `version_` as they were.
  loaded_ = fs::exists(loaded_.file, ec) ? load_settings_text(env_, loaded_.file, *text) : load_settings(env_);
  ++version_;
  return Ok{};
}

}  // namespace oak
