#include "editor/save.hpp"

#include <sys/stat.h>

#include <cstdio>

#include "util/file_io.hpp"
#include "util/text.hpp"

namespace oak::editor {

bool is_main_source(const std::filesystem::path& path) {
  return path.filename() == "main.rs" && path.parent_path().filename() == "src";
}

bool changed_on_disk(const Tab& tab) {
  if (!tab.baseline_on_disk || !tab.baseline) return false;
  // On the GUI thread: no more than one byte past what the tab knows.
  const auto now = read_regular_file(tab.path, tab.baseline->size());
  // A file deleted meanwhile is simply written again.
  if (!now) return false;
  return now->more || now->bytes != *tab.baseline;
}

namespace {

using SaveQuestion = EditorSessions::SaveQuestion;

// Where `path` leads when it is a link out of every open folder it is in;
// a file in no open folder is the user's own business.
std::optional<std::filesystem::path> leaves_its_folder(const std::vector<std::filesystem::path>& folders,
                                                      const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(path, ec).lexically_normal();
  std::optional<std::filesystem::path> outside;
  for (const std::filesystem::path& folder : folders) {
    const std::filesystem::path root = std::filesystem::absolute(folder, ec).lexically_normal();
    const std::filesystem::path rel = file.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") continue;
    outside = resolves_outside(file, root);
    if (!outside) return std::nullopt;
  }
  return outside;
}

// The mode of a regular file nobody may write, as "0444"; root could still.
std::optional<std::string> read_only_mode(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) != 0) return std::nullopt;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return mode;
}

}  // namespace

bool save_tab(Documents& documents, std::size_t index, const SaveServices& services, SaveMode mode) {
  if (index >= documents.open_tabs.size()) return false;
  const std::filesystem::path path = documents.open_tabs[index].path;
  const std::uint64_t id = documents.open_tabs[index].id;
  const bool main_source = is_main_source(path);
  if (mode < SaveMode::link_confirmed) {
    if (auto target = leaves_its_folder(services.open_folders, path)) {
      documents.editors.save_question = SaveQuestion{SaveQuestion::Kind::link_outside, id, target->string()};
      return false;
    }
  }
  if (mode < SaveMode::read_only_confirmed) {
    if (auto file_mode = read_only_mode(path)) {
      documents.editors.save_question = SaveQuestion{SaveQuestion::Kind::read_only, id, *file_mode};
      return false;
    }
  }

  std::string text = documents.open_tabs[index].text;
  if (main_source) {
    if (services.format_main_source)
      if (auto formatted = services.format_main_source(text)) text = std::move(*formatted);
  }
  // Asked only now, after the formatter's run, so that a write by another
  // program while it ran is not overwritten unseen.
  if (mode < SaveMode::overwrite && changed_on_disk(documents.open_tabs[index])) {
    documents.editors.save_conflict = id;
    return false;
  }
  if (const Status written = write_file_atomically(path, text); !written) {
    services.status.set("❌ Failed to save " + path_display(path) + ": " + written.error().message);
    return false;
  }
  services.status.set("✅ Saved " + path_display(path));
  documents.open_tabs[index].text = text;
  documents.open_tabs[index].mark_saved();
  if (main_source && services.main_source_saved) services.main_source_saved(text, path);
  if (services.file_saved) services.file_saved(path);
  return true;
}

}  // namespace oak::editor
