#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace oak {

// One editor tab: the path it was opened under and its buffer text.
struct Tab {
  std::filesystem::path path;
  std::string text;
  // What the file held when the tab last loaded or saved it; unset until
  // the first frame takes the text as it stands.
  std::optional<std::string> baseline;
  // Tells tabs apart even when two show the same path.
  std::uint64_t id = next_id();

  // Whether the baseline is known to be the file's content (it was loaded
  // or saved), so a save can tell that another program changed the file.
  bool baseline_on_disk = false;
  // Counts the saves of the tab's text, for those told of each.
  std::uint64_t saves = 0;

  // What happened to the file behind the tab's back.
  struct DiskNews {
    // The file is gone; the tab's text is all there is (and counts as unsaved).
    bool deleted = false;
    // The file's new text, held while the tab's unsaved edits stand in the
    // way of reloading it.
    std::optional<std::string> changed_text;
  } disk;

  bool dirty() const { return baseline && text != *baseline; }
  void mark_clean() { baseline = text; }
  // The text is what the file holds now.
  void mark_saved() {
    baseline = text;
    baseline_on_disk = true;
    disk = {};
    ++saves;
  }

 private:
  static std::uint64_t next_id() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
  }
};

}  // namespace oak
