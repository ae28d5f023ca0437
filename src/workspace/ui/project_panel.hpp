#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/documents.hpp"
#include "platform/trash.hpp"
#include "util/shared_cell.hpp"
#include "workspace/file_op.hpp"
#include "workspace/tree_cache.hpp"
#include "workspace/tree_rows_list.hpp"

namespace oak::ui {

// What the project panel shows and changes: the open folders and their
// trees, the tree's pending file operation, and the tabs a click opens.
struct ProjectPanelModel {
  const SharedCell<std::vector<std::filesystem::path>>& open_folders;
  const SharedCell<FileOpState>& file_op;
  workspace::TreeCache& tree_cache;
  workspace::TreeRowList& tree_rows;
  const platform::TrashEnvironment& trash_env;
  editor::Documents& documents;
  std::uint64_t max_open_bytes;
  const SharedCell<std::string>& status;
};

// The left panel: "📂 Project Files" and one collapsible tree per open
// folder; when none is open, "Rust_Project" in the working folder once it
// exists.
void render_project_panel(const ProjectPanelModel& panel);

}  // namespace oak::ui
