/*
 * Flattens a workspace tree into text or a path list and looks up child folders, for comparison in
 * tests. Both walks are recursive and put a folder before its children, in stored order.
 */
#include "support/workspace_tree.hpp"

namespace oak::testing {

namespace {

void dump(const workspace::FileNode& node, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  if (const auto* folder = node.as_folder()) {
    out += folder->name + "/ " + node.native_path() + "\n";
    for (const auto& child : folder->children) dump(child, depth + 1, out);
  } else {
    out += node.path().string() + "\n";
  }
}

// Each node is added by its parent's loop, which leaves the starting node out; a file adds
// nothing.
void collect(const workspace::FileNode& node, std::vector<std::filesystem::path>& out) {
  if (const auto* folder = node.as_folder()) {
    for (const auto& child : folder->children) {
      out.push_back(child.path());
      collect(child, out);
    }
  }
}

}  // namespace

std::string dump_tree(const workspace::FileNode& node) {
  std::string out;
  dump(node, 0, out);
  return out;
}

// Looks at direct children only; the pointer refers into `node`'s own children, so the tree must
// outlive it.
const workspace::FileNode* child_folder(const workspace::FileNode& node, const std::string& name) {
  const auto* folder = node.as_folder();
  if (!folder) return nullptr;
  for (const auto& child : folder->children)
    if (const auto* sub = child.as_folder(); sub && sub->name == name) return &child;
  return nullptr;
}

std::vector<std::filesystem::path> all_paths(const workspace::FileNode& node) {
  std::vector<std::filesystem::path> out;
  collect(node, out);
  return out;
}

}  // namespace oak::testing
