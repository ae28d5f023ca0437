/*
 * Reads a directory tree from disk into nested FileNodes and adds single paths to such a tree
 * later. scan_tree makes the root node and lets a Walker fill it depth first, noting each
 * directory it could list in the same TreeScan; build_tree keeps just the tree. insert strips the
 * components that base and path share, then walks or creates folders for the rest. Display names
 * are converted for showing, while matching uses the native path.
 */
#include "workspace/file_node.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <utility>

#include "util/file_io.hpp"
#include "util/text.hpp"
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

class Walker {
 public:
  Walker(TreeScan& out, const std::atomic<bool>* stop) : out_(out), stop_(stop) {}

  void fill(FileNode::Folder& folder, const fs::path& dir) {
    // Polled once per directory: after a stop, the listings already being worked through still add
    // their entries, but the folders among them stay empty. Relaxed order is enough because the
    // flag is the sole thing read from the other thread here.
    if (stop_ && stop_->load(std::memory_order_relaxed)) return;
    auto entries = list_directory(dir);
    if (!entries) return;  // present, with no children
    out_.listed_dirs.push_back(dir);
    folder.children.reserve(entries->size());
    for (auto& entry : *entries) {
      if (is_save_temporary(entry.name)) continue;  // a save in progress, or the remains of a killed one
      fs::path child = dir / entry.name;
      unsigned char type = entry.type;
      // Some file systems do not report a type in the listing. lstat does not follow links, so a
      // link still shows up as one.
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::lstat(child.c_str(), &st) != 0) continue;  // vanished during the walk
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
      const bool real_dir = type == DT_DIR;
      if (real_dir || (type == DT_LNK && stat_is_directory(child))) {
        folder.children.push_back(FileNode::folder(name_text(entry.name), std::move(child)));
        // The reference stays valid during the descent, which grows only the children of `sub`,
        // not the vector that holds it.
        FileNode& sub = folder.children.back();
        // A link to a directory becomes a folder without children; entering it could loop for ever
        // when it points to one of its own parents.
        if (real_dir) fill(*sub.as_folder(), sub.path());
      } else {
        folder.children.push_back(FileNode::file(std::move(child)));
      }
    }
  }

 private:
  TreeScan& out_;
  const std::atomic<bool>* stop_;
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
  // stat follows links, so a linked root is entered; a root that is no directory gives a folder
  // without children.
  if (stat_is_directory(root)) Walker(scan, stop).fill(*scan.tree.as_folder(), root);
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
