#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace oak::workspace {

// One node of a project tree: a leaf for anything that is not a directory
// (links that do not lead to a directory included), or a folder that owns
// its children in walk order. Paths are kept as their native text: a
// std::filesystem::path may hold each of its components apart as well, which
// costs a large tree several times its size.
struct FileNode {
  struct File {
    std::string path;  // native
    bool operator==(const File&) const = default;
  };
  struct Folder {
    std::string name;  // shown on the header; invalid UTF-8 replaced by U+FFFD
    std::vector<FileNode> children;
    std::string path;  // native
    bool operator==(const Folder&) const = default;
  };

  std::variant<File, Folder> value;

  static FileNode file(const std::filesystem::path& path) { return {File{path.native()}}; }
  static FileNode folder(std::string name, const std::filesystem::path& path) {
    return {Folder{std::move(name), {}, path.native()}};
  }

  bool is_file() const { return std::holds_alternative<File>(value); }
  bool is_folder() const { return std::holds_alternative<Folder>(value); }
  const File* as_file() const { return std::get_if<File>(&value); }
  const Folder* as_folder() const { return std::get_if<Folder>(&value); }
  Folder* as_folder() { return std::get_if<Folder>(&value); }

  const std::string& native_path() const {
    return is_file() ? std::get<File>(value).path : std::get<Folder>(value).path;
  }
  std::filesystem::path path() const { return native_path(); }

  bool operator==(const FileNode&) const = default;
};

// The name of a tree's root: its final component as text, or the whole path
// as text when it has none ("/", ".", "a/..").
std::string root_name(const std::filesystem::path& root);

// The tree below `root`, read from disk: a pre-order walk in directory
// listing order, hidden entries included but not the temporary files of
// saves, links below the root listed but never entered, the root entered even
// when it is a link. Unreadable parts are left out silently; the result is
// always a Folder whose path is `root`.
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
