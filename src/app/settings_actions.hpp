#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace oak {
class MyApp;

// The settings the store holds now, taken up by the window at once: the
// values every later request, build and script reads, the theme, and no
// model list of a server that is no longer the one asked.
void apply_settings(MyApp& app);

// A setting changed in the window (none: back to its default): written to
// settings.toml and applied; the status says which and where, or why not.
void change_setting(MyApp& app, std::string_view name, std::optional<std::string_view> typed);

// A model or theme picked in the right panel: kept in settings.toml as
// change_setting() keeps it, or, where the file cannot take it (an
// OAKBENCH_* variable sets it, no file is known), for this run only, and
// the status says why.
void choose_setting(MyApp& app, std::string_view name, const std::string& value);

// "📝 Open settings.toml": the file in a tab (made, with a first comment, when missing).
void open_settings_file(MyApp& app);

// A tab wrote `path`: when it is the settings file, its settings apply now.
void settings_file_saved(MyApp& app, const std::filesystem::path& path);

}  // namespace oak
