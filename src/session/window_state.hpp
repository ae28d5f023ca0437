#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace oak::session {

// What the window shows, kept between runs.
struct WindowState {
  struct TabPlace {
    std::filesystem::path path;
    std::size_t caret = 0;  // byte offset
    float scroll_x = 0.0f;
    float scroll_y = 0.0f;
    bool operator==(const TabPlace&) const = default;
  };
  struct Geometry {
    int width = 0, height = 0, x = 0, y = 0;
    bool operator==(const Geometry&) const = default;
  };

  std::vector<std::filesystem::path> folders;
  // Most recently opened first.
  std::vector<std::filesystem::path> recent_folders;
  std::vector<TabPlace> tabs;
  std::optional<std::size_t> active_tab;
  std::optional<Geometry> window;
  // Sizes of the resizable panels by their identity ("file_tree", ...).
  std::map<std::string, float> panels;
  // The title of the bottom panel's shown view.
  std::string bottom_view;

  bool operator==(const WindowState&) const = default;
};

inline constexpr std::size_t kMaxRecentFolders = 10;

// The state file's text (JSON) and back. An unreadable text is an error;
// fields of the wrong kind are left out, so a file from another version
// still gives what it can.
std::string to_text(const WindowState& state);
Result<WindowState> from_text(const std::string& text);

// `folder` to the front of the recent folders, once, at most
// kMaxRecentFolders of them.
void remember_recent(WindowState& state, const std::filesystem::path& folder);

// Leaves out folders and tabs whose files no longer exist (the active tab
// follows its tab) and a window too small or too large to be one; returns
// one log line per folder or file left out.
std::vector<std::string> drop_missing(WindowState& state);

// The state file under the state directory; empty when there is none.
std::filesystem::path state_file(const std::filesystem::path& state_directory);

// Reads the state file: none when it does not exist, an error when it
// cannot be read or parsed.
Result<std::optional<WindowState>> load(const std::filesystem::path& file);

// Writes the state to `file` (created with its folder when missing) so
// that a crash leaves either the old file or the new one.
Status save(const std::filesystem::path& file, const WindowState& state);

// Writes the window's state whenever it changed, at most once per `pause`,
// so that a crash loses at most the last moment.
class StateKeeper {
 public:
  using Clock = std::chrono::steady_clock;
  explicit StateKeeper(std::filesystem::path file = {}, std::chrono::milliseconds pause = std::chrono::seconds(1))
      : file_(std::move(file)), pause_(pause) {}

  const std::filesystem::path& file() const { return file_; }
  // What the last start found (after drop_missing), kept for the folders
  // the in-window browser offers.
  WindowState& restored() { return restored_; }
  void set_restored(WindowState state) {
    restored_ = state;
    written_ = std::move(state);
  }

  // True once: in the window's first frame, which puts back what only the
  // drawing code knows (panel sizes, the bottom view).
  bool first_frame() { return !std::exchange(first_frame_seen_, true); }

  // Called every frame with what the window shows now; writes it when it
  // differs from what was written and the pause is over. Gives the time a
  // pending change is due, if any, and the failure of a write (once).
  struct Tick {
    std::optional<Clock::time_point> due;
    std::optional<std::string> failure;
  };
  Tick tick(const WindowState& now, Clock::time_point at);
  // Writes what the last tick was given, at once, if not yet written (the
  // window is closing).
  Status flush();

 private:
  std::filesystem::path file_;
  std::chrono::milliseconds pause_;
  WindowState restored_;
  std::optional<WindowState> written_;
  std::optional<WindowState> latest_;
  std::optional<Clock::time_point> last_write_;
  bool failed_ = false;
  bool first_frame_seen_ = false;
};

}  // namespace oak::session
