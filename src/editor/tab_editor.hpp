#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "build/diagnostic_anchors.hpp"
#include "editor/editor_model.hpp"
#include "editor/highlight_layouter.hpp"
#include "editor/match_cache.hpp"

namespace oak::editor {

// What the editor keeps for one open tab between frames: caret, selection
// and undo history, and the remembered colouring.
struct TabEditor {
  TabEditor() {
    model.set_edit_listener([this](std::string_view text, std::size_t pos, std::size_t removed, std::size_t inserted) {
      diagnostics.anchors.apply_edit(text, pos, removed, inserted);
      diagnostics.live_anchors.apply_edit(text, pos, removed, inserted);
    });
  }
  TabEditor(const TabEditor&) = delete;
  TabEditor& operator=(const TabEditor&) = delete;

  EditorModel model;
  std::unique_ptr<HighlightLayouter> layouter;  // made when first drawn
  double last_input_time = 0.0;                 // the caret blink restarts from here
  bool dragging = false;                        // a mouse selection is in progress
  bool reveal_caret = false;                    // scroll the caret into view when drawn
  bool indent_decided = false;                  // tabs or spaces, chosen when first drawn
  bool take_keyboard = false;                   // becomes the active widget when drawn
  float scroll_x = 0.0f;                        // where its view was when last drawn
  float scroll_y = 0.0f;
  // The find bar's matches in this buffer, drawn behind the text; empty
  // while the bar is closed.
  MatchCache find_matches;
  // Bytes of the longest line, for the scrollable width; measured again
  // only when the text changed.
  std::size_t widest_line = 0;
  std::optional<std::uint64_t> measured_version;
  // The comparison of the tab's text with the file changed on disk, while
  // it is shown; made again when either side changes.
  struct DiskCompare {
    bool open = false;
    std::uint64_t made_for_version = 0;
    std::size_t made_for_disk_size = 0;
    std::size_t made_for_disk_hash = 0;
    std::vector<std::string> lines;  // the unified listing
  } disk_compare;
  // The last build's diagnostics for this tab's file, kept on their lines
  // through every edit since.
  struct Diagnostics {
    std::optional<std::uint64_t> generation;  // of the build problems they came from
    build::DiagnosticAnchors anchors;
    // The language server's, kept the same way from the text it saw.
    build::DiagnosticAnchors live_anchors;
    std::optional<std::uint64_t> listed_version;  // of the text `current` was listed for
    std::vector<build::Diagnostic> current;
  } diagnostics;
};

}  // namespace oak::editor
