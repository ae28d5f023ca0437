/*
 * Keeps the window's folders, tabs, geometry and panel sizes in a JSON file between runs. Loading
 * parses field by field and passes over what has the wrong type, and drop_missing() then removes
 * what is no longer on disk. While the window runs, StateKeeper compares each frame's state with
 * the last one written and saves changes at a limited rate; flush() writes what is still pending
 * at the end.
 */
#include "session/window_state.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>

#include "util/file_io.hpp"
#include "util/text.hpp"

namespace oak::session {
namespace {

using nlohmann::json;

constexpr int kVersion = 1;
// A restored window this small could not show its panels; larger than
// this is no screen.
constexpr int kMinWindow = 200;
constexpr int kMaxWindow = 32768;

// Unusable entries are passed over one by one: ["/a", 3, ""] gives the single path /a.
std::vector<std::filesystem::path> paths_of(const json& j, const char* key) {
  std::vector<std::filesystem::path> out;
  if (!j.contains(key) || !j[key].is_array()) return out;
  for (const json& p : j[key])
    if (p.is_string() && !p.get<std::string>().empty()) out.emplace_back(p.get<std::string>());
  return out;
}

template <class T>
std::optional<T> number(const json& j, const char* key) {
  // Checks that j is an object first, so from_text() can pass in a "window" value of any kind. The
  // number check matters because get() throws on other types.
  if (!j.is_object() || !j.contains(key) || !j[key].is_number()) return std::nullopt;
  return j[key].get<T>();
}

bool exists(const std::filesystem::path& path, bool folder) {
  // The error_code overloads do not throw, so a path that cannot be examined counts as missing.
  std::error_code ec;
  return folder ? std::filesystem::is_directory(path, ec) : std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string to_text(const WindowState& s) {
  json j;
  j["version"] = kVersion;
  const auto strings = [](const std::vector<std::filesystem::path>& paths) {
    json a = json::array();
    for (const auto& p : paths) a.push_back(p.string());
    return a;
  };
  j["folders"] = strings(s.folders);
  j["recent_folders"] = strings(s.recent_folders);
  j["tabs"] = json::array();
  for (const auto& t : s.tabs)
    j["tabs"].push_back({{"path", t.path.string()}, {"caret", t.caret}, {"scroll_x", t.scroll_x}, {"scroll_y", t.scroll_y}});
  if (s.active_tab) j["active_tab"] = *s.active_tab;
  if (s.window)
    j["window"] = {{"width", s.window->width}, {"height", s.window->height}, {"x", s.window->x}, {"y", s.window->y}};
  j["panels"] = json::object();
  for (const auto& [name, size] : s.panels) j["panels"][name] = size;
  j["bottom_view"] = s.bottom_view;
  // Invalid UTF-8 in a path must not make the whole state unwritable.
  return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

Result<WindowState> from_text(const std::string& text) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    return Error{std::string("not JSON: ") + e.what()};
  }
  if (!j.is_object()) return Error{"not a JSON object"};
  WindowState s;
  s.folders = paths_of(j, "folders");
  s.recent_folders = paths_of(j, "recent_folders");
  if (j.contains("tabs") && j["tabs"].is_array()) {
    for (const json& t : j["tabs"]) {
      if (!t.is_object() || !t.contains("path") || !t["path"].is_string()) continue;
      WindowState::TabPlace place;
      place.path = t["path"].get<std::string>();
      place.caret = number<std::size_t>(t, "caret").value_or(0);
      place.scroll_x = std::max(0.0f, number<float>(t, "scroll_x").value_or(0.0f));
      place.scroll_y = std::max(0.0f, number<float>(t, "scroll_y").value_or(0.0f));
      s.tabs.push_back(std::move(place));
    }
  }
  // An index past the tabs that were read is dropped: 3 with three tabs leaves none active.
  if (const auto active = number<std::size_t>(j, "active_tab"); active && *active < s.tabs.size()) s.active_tab = active;
  if (j.contains("window")) {
    const json& w = j["window"];
    const auto width = number<int>(w, "width"), height = number<int>(w, "height");
    // A size needs both numbers to be of use; a missing position falls back to 0.
    if (width && height) s.window = WindowState::Geometry{*width, *height, number<int>(w, "x").value_or(0),
                                                          number<int>(w, "y").value_or(0)};
  }
  if (j.contains("panels") && j["panels"].is_object())
    for (const auto& [name, size] : j["panels"].items())
      if (size.is_number() && size.get<float>() > 0.0f) s.panels[name] = size.get<float>();
  if (j.contains("bottom_view") && j["bottom_view"].is_string()) s.bottom_view = j["bottom_view"].get<std::string>();
  return s;
}

void remember_recent(WindowState& state, const std::filesystem::path& folder) {
  auto& recent = state.recent_folders;
  // Taking the folder out first keeps it from appearing twice: b opened on [a, b, c] gives [b, a,
  // c]. An eleventh entry falls off the end.
  recent.erase(std::remove(recent.begin(), recent.end(), folder), recent.end());
  recent.insert(recent.begin(), folder);
  if (recent.size() > kMaxRecentFolders) recent.resize(kMaxRecentFolders);
}

std::vector<std::string> drop_missing(WindowState& state) {
  std::vector<std::string> lines;
  std::vector<std::filesystem::path> folders;
  for (const auto& folder : state.folders) {
    if (exists(folder, true))
      folders.push_back(folder);
    else
      lines.push_back("⚠️ Left out " + path_display(folder) + ": the folder no longer exists");
  }
  state.folders = std::move(folders);
  std::erase_if(state.recent_folders, [](const auto& folder) { return !exists(folder, true); });

  std::vector<WindowState::TabPlace> tabs;
  std::optional<std::size_t> active;
  for (std::size_t i = 0; i < state.tabs.size(); ++i) {
    if (!exists(state.tabs[i].path, false)) {
      lines.push_back("⚠️ Left out " + path_display(state.tabs[i].path) + ": the file no longer exists");
      continue;
    }
    // The tab is about to be added, so the size before the push is its new index.
    if (state.active_tab == i) active = tabs.size();
    tabs.push_back(state.tabs[i]);
  }
  // The tab after a dropped active one takes its place, as a close would.
  if (!active && state.active_tab && !tabs.empty()) {
    // Counts the kept tabs in front of the dropped one. With tabs A, B, C, B active and missing,
    // that is 1, which is C's new index. If C was the missing one, the count is 2 and min() brings
    // it back to 1, the last tab.
    std::size_t before = 0;
    for (std::size_t i = 0; i < *state.active_tab && i < state.tabs.size(); ++i)
      if (exists(state.tabs[i].path, false)) ++before;
    active = std::min(before, tabs.size() - 1);
  }
  state.tabs = std::move(tabs);
  state.active_tab = active;

  if (state.window && (state.window->width < kMinWindow || state.window->height < kMinWindow ||
                       state.window->width > kMaxWindow || state.window->height > kMaxWindow))
    state.window.reset();
  return lines;
}

std::filesystem::path state_file(const std::filesystem::path& state_directory) {
  return state_directory.empty() ? std::filesystem::path() : state_directory / "window.json";
}

Result<std::optional<WindowState>> load(const std::filesystem::path& file) {
  std::error_code ec;
  // No file is the normal first start, so it gives a success holding an empty optional and not an
  // error.
  if (file.empty() || !std::filesystem::exists(file, ec)) return std::optional<WindowState>();
  auto text = read_whole_file(file);
  if (!text) return text.error();
  auto state = from_text(*text);
  if (!state) return state.error();
  return std::optional<WindowState>(std::move(*state));
}

Status save(const std::filesystem::path& file, const WindowState& state) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return Error{"cannot create " + path_display(file.parent_path()) + ": " + ec.message()};
  return write_file_atomically(file, to_text(state));
}

StateKeeper::Tick StateKeeper::tick(const WindowState& now, Clock::time_point at) {
  Tick result;
  // Stored before the early returns, because flush() writes this state when the pause held it
  // back.
  latest_ = now;
  if (file_.empty() || written_ == now) return result;
  // With a pause of 1 s and a write at 10.0, a change at 10.3 is not written but reported as due
  // at 11.0, so the caller can arrange a frame then.
  if (last_write_ && at < *last_write_ + pause_) {
    result.due = *last_write_ + pause_;
    return result;
  }
  // Set before the outcome is known, so failing writes are spaced by the pause as well.
  last_write_ = at;
  if (const Status saved = save(file_, now); !saved) {
    // Told once; the next change tries again.
    if (!failed_) result.failure = "❌ The window's state was not saved: " + saved.error().message;
    failed_ = true;
    // Marked as written although it was not; otherwise the same unchanged state would be tried
    // again after each pause.
    written_ = now;
    return result;
  }
  failed_ = false;
  written_ = now;
  return result;
}

Status StateKeeper::flush() {
  // The pause is not looked at here. latest_ is empty until the first tick, and then there is
  // nothing to write.
  if (file_.empty() || !latest_ || written_ == latest_) return Ok{};
  const Status saved = save(file_, *latest_);
  if (saved) written_ = latest_;
  return saved;
}

}  // namespace oak::session
