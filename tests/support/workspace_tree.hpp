#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "workspace/file_node.hpp"

namespace oak::testing {

// A tree as text, one line per node in order, indented two spaces per level:
// "<name>/ <path>" for a folder, "<path>" for a file.
std::string dump_tree(const workspace::FileNode& node);

// The child folder of `node` whose name is `name`, or null.
const workspace::FileNode* child_folder(const workspace::FileNode& node, const std::string& name);

// The paths of all nodes below `node` (not `node` itself), in order.
std::vector<std::filesystem::path> all_paths(const workspace::FileNode& node);

}  // namespace oak::testing
