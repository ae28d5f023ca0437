#include "workspace/file_node.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "util/file_io.hpp"
#include "util/text.hpp"
#include "workspace/entry_order.hpp"
#include "workspace/ignore_rules.hpp"
#include "workspace/path_parts.hpp"

namespace oak::workspace {

namespace fs = std::filesystem;

namespace {

std::string name_text(const fs::path& component) { return utf8_lossy(component.native()); }

bool stat_is_directory(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct DirEntry {
  std::string name;
  unsigned char type;
};

// The whole listing of `dir` in the order the system returns it; none when
// the directory cannot be opened. Read before descending so that a deep tree
// holds one open directory at a time.
std::optional<std::vector<DirEntry>> list_directory(const fs::path& dir) {
  DIR* handle = ::opendir(dir.c_str());
  if (!handle) return std::nullopt;
  std::vector<DirEntry> entries;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), entry->d_type});
  }
  ::closedir(handle);
  return entries;
}

// A .gitignore larger than this is not read (it would be no hand-kept one).
constexpr std::uint64_t kMaxIgnoreFileBytes = 256 * 1024;

class Walker {
 public:
  Walker(TreeScan& out, const std::atomic<bool>* stop) : out_(out), stop_(stop) {
    // A build's output, dimmed in every project whether or not it says so.
    rules_.add("target/\n", "");
  }

  // `relative` is the folder's path below the root ("" or "src/"); `dimmed`
  // whether the folder itself is.
  void fill(FileNode::Folder& folder, const fs::path& dir, const std::string& relative, bool dimmed) {
    if (stop_ && stop_->load(std::memory_order_relaxed)) return;
    auto entries = list_directory(dir);
    if (!entries) return;  // present, with no children
    out_.listed_dirs.push_back(dir);

    struct Entry {
      std::string name;
      bool folder;
      bool enter;  // a real folder, not a link to one
    };
    std::vector<Entry> kept;
    kept.reserve(entries->size());
    bool has_ignore_file = false;
    for (auto& entry : *entries) {
      if (is_save_temporary(entry.name)) continue;  // a save in progress, or the remains of a killed one
      unsigned char type = entry.type;
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::lstat((dir / entry.name).c_str(), &st) != 0) continue;  // vanished during the walk
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
      const bool real_dir = type == DT_DIR;
      const bool is_folder = real_dir || (type == DT_LNK && stat_is_directory(dir / entry.name));
      if (!is_folder && entry.name == ".gitignore") has_ignore_file = true;
      kept.push_back({std::move(entry.name), is_folder, real_dir});
    }
    std::sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) {
      if (a.folder != b.folder) return a.folder;
      return natural_less(a.name, b.name);
    });

    // This folder's patterns hold only below it.
    const std::size_t outer_rules = rules_.size();
    if (has_ignore_file && !dimmed)
      if (auto text = read_regular_file(dir / ".gitignore", kMaxIgnoreFileBytes); text && !text->more)
        rules_.add(text->bytes, relative);

    folder.children.reserve(kept.size());
    for (Entry& entry : kept) {
      fs::path child = dir / entry.name;
      const std::string child_relative = relative + entry.name;
      const bool child_dimmed = dimmed || rules_.ignored(child_relative, entry.folder);
      if (entry.folder) {
        folder.children.push_back(FileNode::folder(name_text(entry.name), std::move(child)));
        FileNode& sub = folder.children.back();
        sub.set_dimmed(child_dimmed);
        if (entry.enter) fill(*sub.as_folder(), sub.path(), child_relative + "/", child_dimmed);
      } else {
        folder.children.push_back(FileNode::file(std::move(child)));
        folder.children.back().set_dimmed(child_dimmed);
      }
    }
    rules_.truncate(outer_rules);
  }

 private:
  TreeScan& out_;
  const std::atomic<bool>* stop_;
  IgnoreRules rules_;
};

// `at` is the index in `rel` of the component to place below `node`. With base "/p" and rel
// {"src", "a.cpp"}, the first call finds or makes "/p/src" and the second adds the file there.
void insert_relative(FileNode& node, const fs::path& base, const fs::path& walked,
                     const std::vector<fs::path>& rel, std::size_t at) {
  auto* folder = node.as_folder();
  if (!folder || at >= rel.size()) return;
  const fs::path& component = rel[at];
  const fs::path child_base = base / component;
  if (at + 1 == rel.size()) {
    // The disk decides the kind of the last component; a path that is already gone is added as a
    // file.
    if (stat_is_directory(walked))
      folder->children.push_back(FileNode::folder(name_text(component), walked));
    else
      folder->children.push_back(FileNode::file(walked));
    return;
  }
  for (auto& child : folder->children) {
    if (!child.is_folder()) continue;
    if (final_name(child.path()) == component) {
      insert_relative(child, child_base, walked, rel, at + 1);
      return;
    }
  }
  // Filled before it is moved into the parent, so the new folder arrives with its whole branch.
  FileNode made = FileNode::folder(name_text(component), child_base);
  insert_relative(made, child_base, walked, rel, at + 1);
  folder->children.push_back(std::move(made));
}

}  // namespace

std::string root_name(const fs::path& root) {
  if (auto name = final_name(root)) return name_text(*name);
  return name_text(root.native());
}

TreeScan scan_tree(const fs::path& root, const std::atomic<bool>* stop) {
  TreeScan scan{FileNode::folder(root_name(root), root), {}};
  if (stat_is_directory(root)) Walker(scan, stop).fill(*scan.tree.as_folder(), root, "", false);
  return scan;
}

FileNode build_tree(const fs::path& root) { return scan_tree(root).tree; }

void insert(FileNode& node, const fs::path& base, const fs::path& walked) {
  const auto base_parts = components_of(base);
  const auto walked_parts = components_of(walked);
  std::size_t common = 0;
  // Whole components are compared, so "/p/src2" does not count as lying below "/p/src". Equal
  // paths leave `rel` empty and nothing is added.
  while (common < base_parts.size() && common < walked_parts.size() &&
         base_parts[common] == walked_parts[common])
    ++common;
  const std::vector<fs::path> rel(walked_parts.begin() + static_cast<std::ptrdiff_t>(common),
                                  walked_parts.end());
  insert_relative(node, base, walked, rel, 0);
}

}  // namespace oak::workspace
