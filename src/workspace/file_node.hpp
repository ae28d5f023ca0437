#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace oak::workspace {

// One node of a project tree: a leaf for anything that is not a directory
// (links that do not lead to a directory included), or a folder that owns
// its children in walk order. Files are most of a tree, so a node is its
// native path and a pointer to what only a folder has: a
// std::filesystem::path may hold each of its components apart as well, and
// folder fields in every node would double a file's size.
class FileNode {
 public:
  struct Folder {
    std::string name;  // shown on the header; invalid UTF-8 replaced by U+FFFD
    std::vector<FileNode> children;
    bool operator==(const Folder&) const = default;
  };

  static FileNode file(const std::filesystem::path& path) { return FileNode(path.native(), nullptr); }
  static FileNode folder(std::string name, const std::filesystem::path& path) {
    return FileNode(path.native(), std::make_unique<Folder>(Folder{std::move(name), {}}));
  }

  FileNode(const FileNode& other)
      : path_(other.path_),
        folder_(other.folder_ ? std::make_unique<Folder>(*other.folder_) : nullptr),
        dimmed_(other.dimmed_) {}
  FileNode(FileNode&&) noexcept = default;
  FileNode& operator=(const FileNode& other) {
    if (this != &other) *this = FileNode(other);
    return *this;
  }
  FileNode& operator=(FileNode&&) noexcept = default;
  ~FileNode() = default;

  bool is_file() const { return !folder_; }
  bool is_folder() const { return folder_ != nullptr; }
  const Folder* as_folder() const { return folder_.get(); }
  Folder* as_folder() { return folder_.get(); }

  const std::string& native_path() const { return path_; }
  std::filesystem::path path() const { return path_; }

  // Shown dimmed: the project's .gitignore names it (or a folder above it),
  // or it is a build's target folder.
  bool dimmed() const { return dimmed_; }
  void set_dimmed(bool dimmed) { dimmed_ = dimmed; }

  bool operator==(const FileNode& other) const {
    if (path_ != other.path_ || is_folder() != other.is_folder() || dimmed_ != other.dimmed_) return false;
    return !folder_ || *folder_ == *other.folder_;
  }

 private:
  FileNode(std::string path, std::unique_ptr<Folder> folder) : path_(std::move(path)), folder_(std::move(folder)) {}

  std::string path_;
  std::unique_ptr<Folder> folder_;
  bool dimmed_ = false;
};

// The name of a tree's root: its final component as text, or the whole path
// as text when it has none ("/", ".", "a/..").
std::string root_name(const std::filesystem::path& root);

// The tree below `root`, read from disk: in each folder its folders first,
// then its files, each in natural order (natural_less); hidden entries
// included but not the temporary files of saves, links below the root
// listed but never entered, the root entered even when it is a link.
// Entries that a .gitignore of the tree names, and folders named target,
// are marked dimmed, with everything below them. Unreadable parts are left
// out silently; the result is always a Folder whose path is `root`.
FileNode build_tree(const std::filesystem::path& root);

// Places `walked` into the subtree of `node`, which stands for `base`;
// missing folders between them are created. Children are matched by their
// real final path component, so entries below folders whose names are not
// valid UTF-8 land under their real parent even when two such folders show
// the same replacement name.
void insert(FileNode& node, const std::filesystem::path& base, const std::filesystem::path& walked);

// build_tree plus what the walk listed, for watching.
struct TreeScan {
  FileNode tree;
  std::vector<std::filesystem::path> listed_dirs;  // the root first, when it could be listed
};

// As build_tree; gives up early (with a partial tree) once `stop` is set.
TreeScan scan_tree(const std::filesystem::path& root, const std::atomic<bool>* stop = nullptr);

}  // namespace oak::workspace
