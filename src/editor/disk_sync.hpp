#pragma once

#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/tab.hpp"
#include "util/result.hpp"
#include "util/shared_cell.hpp"
#include "workspace/open_file_watch.hpp"

namespace oak::editor {

// What the file behind a tab holds now: none when it is gone, else its text
// or why it cannot be edited as text.
using DiskContent = std::optional<Result<std::string>>;

enum class DiskChange {
  none,        // nothing the tab needs to know (its own save, say)
  reloaded,    // the tab had no unsaved edits and now shows the new text
  conflict,    // the tab's unsaved edits wait for Reload or Keep Mine
  deleted,     // the file is gone; the tab's text counts as unsaved
  unreadable,  // the file is no longer text; the tab keeps what it has
};

// Brings `tab` up to date with its file. A reload replaces the text whole,
// which the tab's editor takes as one undoable step.
DiskChange take_disk_change(Tab& tab, const DiskContent& now);

// The answers of the changed-on-disk bar.
void reload_from_disk(Tab& tab);
// The tab's text stays and stays unsaved; the file as it is now becomes what
// Save may overwrite without asking again.
void keep_tab_text(Tab& tab);

// Watches the files of the open tabs and brings in what changed since the
// last frame; the status line says what the user must know.
void sync_tabs_with_disk(std::vector<Tab>& tabs, workspace::OpenFileWatch& watch, std::uint64_t max_open_bytes,
                         const SharedCell<std::string>& status);

}  // namespace oak::editor
