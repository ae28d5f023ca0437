#include "workspace/ui/project_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/my_app.hpp"
#include "app/ui/panels.hpp"
#include "util/text.hpp"
#include "workspace/file_node.hpp"
#include "workspace/file_ops.hpp"
#include "workspace/labels.hpp"
#include "workspace/open_file.hpp"
#include "workspace/path_parts.hpp"
#include "workspace/ui/tree_rows.hpp"

namespace oak {

namespace fs = std::filesystem;
using workspace::FileNode;

namespace {

enum class MenuKind { Root, Folder, File };

// The pending operation is replaced whole, typed text included.
void start_file_op(MyApp& app, const fs::path& target, const char* op, std::string input) {
  FileOpState next{target, std::string(op), std::move(input)};
  app.file_op.set(std::move(next));
}

void move_to_trash(MyApp& app, const fs::path& entry) {
  auto moved = workspace::delete_entry(entry, app.trash_env);
  if (!moved) {
    app.status.set("❌ Not deleted: " + moved.error().message);
    return;
  }
  app.tree_cache.invalidate(entry);
}

void close_folder(MyApp& app, const fs::path& root) {
  app.open_folders.with([&](std::vector<fs::path>& folders) {
    std::erase_if(folders, [&](const fs::path& f) { return workspace::same_components(f, root); });
  });
}

// The menus are keyed by the entry's path within a scope of their own, so an
// open menu stays with its entry however the rows around it change.
void context_menu(MyApp& app, MenuKind kind, const fs::path& entry, ImGuiID scope) {
  const std::string& key = entry.native();
  const ImGuiID id = ImHashStr(key.data(), key.size(), scope);
  if (!workspace::ui::begin_item_menu(id)) return;
  ui::close_popup_on_escape();
  if (kind != MenuKind::File) {
    if (ImGui::MenuItem("📄 New File")) start_file_op(app, entry, "new_file", {});
    if (ImGui::MenuItem("📁 New Folder")) start_file_op(app, entry, "new_folder", {});
  }
  // A root such as "." or "/" has no name of its own to edit.
  if (workspace::final_name(entry) && ImGui::MenuItem("✏️ Rename"))
    start_file_op(app, entry, "rename", workspace::entry_name(entry));
  if (ImGui::MenuItem(kind == MenuKind::File ? "🗑 Delete" : "🗑 Delete Folder")) move_to_trash(app, entry);
  if (kind == MenuKind::Root && ImGui::MenuItem("❌ Close Folder")) close_folder(app, entry);
  ImGui::EndPopup();
}

void draw_node(MyApp& app, const FileNode& node, ImGuiID menu_scope) {
  if (const FileNode::File* file = node.as_file()) {
    if (workspace::ui::literal_button(workspace::file_label(file->path))) {
      const Status opened =
          workspace::open_file_in_tabs(app.open_tabs, app.active_tab, file->path, app.settings.max_open_bytes);
      if (!opened)
        app.status.set("❌ Cannot open " + path_display(file->path.filename()) + ": " + opened.error().message);
    }
    context_menu(app, MenuKind::File, file->path, menu_scope);
    return;
  }
  const FileNode::Folder& folder = *node.as_folder();
  const bool open = workspace::ui::literal_header(folder.name);
  context_menu(app, MenuKind::Folder, folder.path, menu_scope);
  if (!open) return;
  for (const FileNode& child : folder.children) draw_node(app, child, menu_scope);
  ImGui::TreePop();
}

}  // namespace

void MyApp::render_tree(const FileNode& node) { draw_node(*this, node, ImGui::GetID("##tree_menus")); }

namespace ui {

void render_project_panel(MyApp& app) {
  heading("📂 Project Files");
  std::vector<fs::path> roots = app.open_folders.get();
  if (roots.empty()) roots.emplace_back("Rust_Project");

  const auto trees = app.tree_cache.trees(roots);
  const ImGuiID menus = ImGui::GetID("##tree_menus");
  for (std::size_t i = 0; i < trees.size(); ++i) {
    const FileNode::Folder& root = *trees[i]->as_folder();
    // Roots of equal names share a header state; their menus stay apart.
    const ImGuiID root_scope = ImHashData(&i, sizeof i, menus);
    const bool open = workspace::ui::literal_header(root.name);
    context_menu(app, MenuKind::Root, root.path, root_scope);
    if (!open) continue;
    for (const FileNode& child : root.children) draw_node(app, child, root_scope);
    ImGui::TreePop();
  }
}

}  // namespace ui
}  // namespace oak
