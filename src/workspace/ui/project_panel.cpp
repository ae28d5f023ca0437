#include "workspace/ui/project_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/panels.hpp"
#include "util/text.hpp"
#include "workspace/file_node.hpp"
#include "workspace/file_ops.hpp"
#include "workspace/labels.hpp"
#include "workspace/open_file.hpp"
#include "workspace/path_parts.hpp"
#include "workspace/tree_rows_list.hpp"
#include "workspace/ui/tree_rows.hpp"

namespace oak {

namespace fs = std::filesystem;
using workspace::FileNode;

namespace {

enum class MenuKind { Root, Folder, File };

// The pending operation is replaced whole, typed text included.
void start_file_op(const ui::ProjectPanelModel& panel, const fs::path& target, FileOpKind op, std::string input) {
  FileOpState next{target, op, std::move(input)};
  panel.file_op.set(std::move(next));
}

void move_to_trash(const ui::ProjectPanelModel& panel, const fs::path& entry) {
  auto moved = workspace::delete_entry(entry, panel.trash_env);
  if (!moved) {
    panel.status.set("❌ Not deleted: " + moved.error().message);
    return;
  }
  panel.tree_cache.invalidate(entry);
}

void close_folder(const ui::ProjectPanelModel& panel, const fs::path& root) {
  panel.open_folders.with([&](std::vector<fs::path>& folders) {
    std::erase_if(folders, [&](const fs::path& f) { return workspace::same_components(f, root); });
  });
}

// The menus are keyed by the entry's path within a scope of their own, so an
// open menu stays with its entry however the rows around it change.
void context_menu(const ui::ProjectPanelModel& panel, MenuKind kind, const fs::path& entry, ImGuiID scope) {
  const std::string& key = entry.native();
  const ImGuiID id = ImHashStr(key.data(), key.size(), scope);
  if (!workspace::ui::begin_item_menu(id)) return;
  ui::close_popup_on_escape();
  if (kind != MenuKind::File) {
    if (ImGui::MenuItem("📄 New File")) start_file_op(panel, entry, FileOpKind::NewFile, {});
    if (ImGui::MenuItem("📁 New Folder")) start_file_op(panel, entry, FileOpKind::NewFolder, {});
  }
  // A root such as "." or "/" has no name of its own to edit.
  if (workspace::final_name(entry) && ImGui::MenuItem("✏️ Rename"))
    start_file_op(panel, entry, FileOpKind::Rename, workspace::entry_name(entry));
  if (ImGui::MenuItem(kind == MenuKind::File ? "🗑 Delete" : "🗑 Delete Folder")) move_to_trash(panel, entry);
  if (kind == MenuKind::Root && ImGui::MenuItem("❌ Close Folder")) close_folder(panel, entry);
  ImGui::EndPopup();
}

// One row; for a folder, whether it is open after this frame's input.
// Entries the project ignores stay in the tree, in the disabled text colour.
class DimmedText {
 public:
  explicit DimmedText(bool dimmed) : dimmed_(dimmed) {
    if (dimmed_) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  }
  ~DimmedText() {
    if (dimmed_) ImGui::PopStyleColor();
  }
  DimmedText(const DimmedText&) = delete;
  DimmedText& operator=(const DimmedText&) = delete;

 private:
  bool dimmed_;
};

bool draw_row(const ui::ProjectPanelModel& panel, const FileNode& node, MenuKind folder_kind, ImGuiID menu_scope) {
  const fs::path path = node.path();
  if (node.is_file()) {
    bool clicked = false;
    {
      const DimmedText dim(node.dimmed());
      clicked = workspace::ui::literal_button(workspace::file_label(path));
    }
    if (clicked) {
      const Status opened =
          workspace::open_file_in_tabs(panel.documents.open_tabs, panel.documents.active_tab, path, panel.max_open_bytes);
      if (!opened)
        panel.status.set("❌ Cannot open " + path_display(path.filename()) + ": " + opened.error().message);
    }
    context_menu(panel, MenuKind::File, path, menu_scope);
    return false;
  }
  const FileNode::Folder& folder = *node.as_folder();
  bool open = false;
  {
    const DimmedText dim(node.dimmed());
    open = workspace::ui::literal_header(folder.name, ImGuiTreeNodeFlags_NoTreePushOnOpen);
  }
  context_menu(panel, folder_kind, path, menu_scope);
  return open;
}

std::uint32_t label_id(std::string_view label, std::uint32_t scope) {
  return ImHashStr(label.data(), label.size(), scope);
}

}  // namespace

namespace ui {

void render_project_panel(const ProjectPanelModel& panel) {
  heading("📂 Project Files");
  std::vector<fs::path> roots = panel.open_folders.get();
  if (roots.empty()) {
    // Where generated code goes while no folder is open; listed once it is there.
    const fs::path fallback = "Rust_Project";
    std::error_code ec;
    if (fs::symlink_status(fallback, ec).type() != fs::file_type::not_found && !ec) {
      roots.push_back(fallback);
    } else {
      ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
      label("No folder open");
      ImGui::PopStyleColor();
    }
  }

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGuiStorage* storage = window->DC.StateStorage;
  const auto is_open = [storage](std::uint32_t id) { return storage->GetInt(id, 0) != 0; };
  workspace::TreeRowList& list = panel.tree_rows;
  list.show(panel.tree_cache.trees(roots), window->IDStack.back(), &label_id, is_open);

  const ImGuiID menus = ImGui::GetID("##tree_menus");
  const float indent = ImGui::GetStyle().IndentSpacing;
  bool rebuilt = false;
  // Rows stand where the headers of their folders would have put them, each
  // in its folder's id scope, so labels, ids and open states are those of a
  // tree drawn whole.
  const auto draw = [&](std::size_t i) {
    const workspace::TreeRow row = list.rows()[i];  // a copy: a rebuild below replaces the list
    const float shift = static_cast<float>(row.depth) * indent;
    if (row.depth > 0) ImGui::Indent(shift);
    ImGui::PushOverrideID(row.scope);
    // Roots of equal names share a header state; their menus stay apart.
    const std::size_t root = row.root;
    const ImGuiID menu_scope = ImHashData(&root, sizeof root, menus);
    const bool open = draw_row(panel, *row.node, row.depth == 0 ? MenuKind::Root : MenuKind::Folder, menu_scope);
    ImGui::PopID();
    if (row.depth > 0) ImGui::Unindent(shift);
    if (row.node->is_folder() && open != row.open) {
      list.rebuild(&label_id, is_open);
      rebuilt = true;
    }
  };

  const std::size_t count = list.rows().size();
  std::size_t next = 0;
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(count), ImGui::GetFrameHeightWithSpacing());
  while (clipper.Step())
    for (auto i = static_cast<std::size_t>(clipper.DisplayStart);
         i < static_cast<std::size_t>(clipper.DisplayEnd) && i < list.rows().size(); ++i) {
      draw(i);
      next = i + 1;
    }
  clipper.End();
  // A folder opened near the end of the list: its new rows show in this frame.
  if (rebuilt && next == count)
    while (next < list.rows().size() && window->DC.CursorPos.y < window->ClipRect.Max.y) draw(next++);
}

}  // namespace ui
}  // namespace oak
