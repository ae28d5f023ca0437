/*
 * Flattens the project trees into one vector of rows, depth first. show() rebuilds only when the
 * scope or the tree pointers differ from those last shown, so after a folder opens or closes the
 * caller must call rebuild() itself. The rows hold raw node pointers, which stay valid because
 * trees_ shares ownership of the trees.
 */
#include "workspace/tree_rows_list.hpp"

#include <algorithm>

namespace oak::workspace {

namespace {
constexpr std::uint32_t kMaxDepth = (1u << 16) - 1;
constexpr std::uint32_t kMaxRoot = (1u << 15) - 1;
}  // namespace

bool TreeRowList::show(const std::vector<std::shared_ptr<const FileNode>>& trees, std::uint32_t scope, Hash hash,
                       const IsOpen& is_open) {
  if (built_ && scope == scope_ && trees == trees_) return false;
  trees_ = trees;
  scope_ = scope;
  rebuild(hash, is_open);
  return true;
}

void TreeRowList::rebuild(Hash hash, const IsOpen& is_open) {
  rows_.clear();
  for (std::size_t i = 0; i < trees_.size(); ++i)
    add(*trees_[i], scope_, 0, static_cast<std::uint32_t>(std::min<std::size_t>(i, kMaxRoot)), hash, is_open);
  // A list that once held many rows gives its memory back when it shrinks a lot.
  if (rows_.capacity() > 4 * rows_.size() + 1024) rows_.shrink_to_fit();
  built_ = true;
}

void TreeRowList::add(const FileNode& node, std::uint32_t scope, std::uint32_t depth, std::uint32_t root, Hash hash,
                      const IsOpen& is_open) {
  const FileNode::Folder* folder = node.as_folder();
  if (!folder) {
    rows_.push_back({&node, scope, depth, root, 0});
    return;
  }
  const std::uint32_t id = hash(folder->name, scope);
  const bool open = is_open(id);
  rows_.push_back({&node, scope, depth, root, open ? 1u : 0u});
  // At depth 65535 an open folder keeps its row but not its children, whose depth would wrap to 0
  // in the 16-bit field.
  if (!open || depth == kMaxDepth) return;
  for (const FileNode& child : folder->children) add(child, id, depth + 1, root, hash, is_open);
}

}  // namespace oak::workspace
