#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "workspace/file_node.hpp"

namespace oak::workspace {

// One row of the project panel.
struct TreeRow {
  const FileNode* node = nullptr;
  std::uint32_t scope = 0;    // id scope of the row's label: its folder's id, or the panel's for a root
  std::uint32_t depth : 16;   // 0 for a root
  std::uint32_t root : 15;    // index of its tree
  std::uint32_t open : 1;     // a folder shown open
};

// The rows the project trees show, top to bottom: each root, and below every
// open folder its children in walk order. Kept flat so that a frame lays out
// only the rows in view; rebuilt only when a tree is replaced or a folder
// opens or closes, at a cost in proportion to the rows shown.
class TreeRowList {
 public:
  // The id of a label within a scope, as the toolkit computes it.
  using Hash = std::uint32_t (*)(std::string_view label, std::uint32_t scope);
  // Whether the folder with this id is open.
  using IsOpen = std::function<bool(std::uint32_t id)>;

  // Shows `trees` (kept alive while shown) with roots in `scope`: rebuilds
  // when they differ from the trees shown. True when it rebuilt.
  bool show(const std::vector<std::shared_ptr<const FileNode>>& trees, std::uint32_t scope, Hash hash,
            const IsOpen& is_open);
  // Rebuilds after an open state changed.
  void rebuild(Hash hash, const IsOpen& is_open);

  const std::vector<TreeRow>& rows() const { return rows_; }
  const std::vector<std::shared_ptr<const FileNode>>& trees() const { return trees_; }

 private:
  void add(const FileNode& node, std::uint32_t scope, std::uint32_t depth, std::uint32_t root, Hash hash,
           const IsOpen& is_open);

  std::vector<std::shared_ptr<const FileNode>> trees_;
  std::uint32_t scope_ = 0;
  bool built_ = false;
  std::vector<TreeRow> rows_;
};

}  // namespace oak::workspace
