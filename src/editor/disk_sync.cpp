/*
 * Keeps open tabs in step with their files when something else writes or deletes them.
 * sync_tabs_with_disk() gives the watch the tabs' paths, reads each changed file once and lets
 * take_disk_change() settle every tab of that path. Text the user has not saved is not
 * overwritten: the disk's text waits in disk.changed_text until reload_from_disk() takes it or
 * keep_tab_text() turns it down.
 */
#include "editor/disk_sync.hpp"

#include <map>
#include <system_error>

#include "util/text.hpp"
#include "workspace/open_file.hpp"

namespace oak::editor {

// `now` has two layers: empty means the file is gone, an error inside means it could not be read,
// and otherwise it holds the text.
DiskChange take_disk_change(Tab& tab, const DiskContent& now) {
  if (!now) {
    // The deletion was already reported, so it is not reported again.
    if (tab.disk.deleted) return DiskChange::none;
    tab.disk = {};
    tab.disk.deleted = true;
    // Nothing on disk holds the text any more: it is unsaved work now.
    tab.baseline = std::string();
    tab.baseline_on_disk = false;
    return DiskChange::deleted;
  }
  if (!*now) return DiskChange::unreadable;
  const std::string& text = now->value();
  if (text == tab.text) {
    tab.mark_saved();
    return DiskChange::none;
  }
  // The file is back at the text the tab started from, so a waiting conflict is dropped and the
  // edits stay. The flag matters after a deletion: the baseline is then "", and a file that comes
  // back empty must not pass for it.
  if (tab.baseline_on_disk && tab.baseline && text == *tab.baseline) {
    tab.disk.changed_text.reset();
    return DiskChange::none;
  }
  // A tab whose file was deleted holds unsaved work, so a file that comes back with other text is
  // a conflict and not a reload.
  if (!tab.dirty() && !tab.disk.deleted) {
    tab.text = text;
    tab.mark_saved();
    return DiskChange::reloaded;
  }
  tab.disk.deleted = false;
  tab.disk.changed_text = text;
  return DiskChange::conflict;
}

void reload_from_disk(Tab& tab) {
  if (!tab.disk.changed_text) return;
  tab.text = std::move(*tab.disk.changed_text);
  tab.mark_saved();
}

void keep_tab_text(Tab& tab) {
  if (!tab.disk.changed_text) return;
  // The disk's text becomes the baseline, so the tab's own text counts as edits to it, and reading
  // that same disk text again reports nothing.
  tab.baseline = std::move(*tab.disk.changed_text);
  tab.baseline_on_disk = true;
  tab.disk = {};
}

namespace {

DiskContent read_now(const std::filesystem::path& file, std::uint64_t max_bytes) {
  std::error_code ec;
  // A failed check is not taken for a missing file: with `ec` set, the read below runs and reports
  // its own result.
  if (!std::filesystem::exists(file, ec) && !ec) return std::nullopt;
  return workspace::read_text_for_editing(file, max_bytes);
}

std::optional<std::string> news_for_status(DiskChange change, const Tab& tab, const DiskContent& now) {
  const std::string name = path_display(tab.path);
  switch (change) {
    case DiskChange::conflict:
      return "⚠️ " + name + " changed on disk; the tab keeps your unsaved edits";
    case DiskChange::deleted:
      return "⚠️ " + name + " was deleted on disk; Save writes it again";
    case DiskChange::unreadable:
      return "⚠️ " + name + " changed on disk and cannot be shown (" + now->error().message +
             "); the tab keeps its text";
    case DiskChange::none:
    case DiskChange::reloaded:
      break;
  }
  return std::nullopt;
}

}  // namespace

void sync_tabs_with_disk(std::vector<Tab>& tabs, workspace::OpenFileWatch& watch, std::uint64_t max_open_bytes,
                         const SharedCell<std::string>& status) {
  std::vector<std::filesystem::path> files;
  files.reserve(tabs.size());
  for (const Tab& tab : tabs) files.push_back(tab.path);
  watch.watch(files);

  // Keyed by path, so two tabs of one file are settled from the same read.
  std::map<std::filesystem::path, DiskContent> read;
  for (const auto& changed : watch.take_changed()) read.emplace(changed, read_now(changed, max_open_bytes));
  for (Tab& tab : tabs) {
    auto found = read.find(tab.path);
    if (found == read.end()) continue;
    const DiskChange change = take_disk_change(tab, found->second);
    if (auto news = news_for_status(change, tab, found->second)) status.set(*news);
  }
}

}  // namespace oak::editor
