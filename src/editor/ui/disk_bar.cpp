#include "editor/ui/disk_bar.hpp"

#include <imgui.h>

#include <string_view>

#include "app/my_app.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/panels.hpp"
#include "editor/disk_sync.hpp"
#include "editor/tab_editor.hpp"
#include "util/line_diff.hpp"

namespace oak::ui {
namespace {

constexpr float kCompareLines = 14.0f;

void separator_dot() {
  ImGui::SameLine();
  ImGui::TextUnformatted("·");
  ImGui::SameLine();
}

// The listing is made again only when the tab's text or the disk's changed.
const std::string& comparison(editor::TabEditor& ed, const Tab& tab) {
  auto& cmp = ed.disk_compare;
  const std::string& disk = *tab.disk.changed_text;
  if (cmp.text.empty() || cmp.made_for_version != ed.model.version() || cmp.made_for_disk_size != disk.size() ||
      cmp.made_for_disk_hash != std::hash<std::string_view>{}(disk)) {
    cmp.text = "--- on disk\n+++ in the tab\n" + unified_listing(diff_lines(disk, tab.text));
    cmp.made_for_version = ed.model.version();
    cmp.made_for_disk_size = disk.size();
    cmp.made_for_disk_hash = std::hash<std::string_view>{}(disk);
  }
  return cmp.text;
}

void draw_listing(const std::string& listing) {
  ImGui::PushFont(font(FontRole::Mono));
  const float height = ImGui::GetTextLineHeightWithSpacing() * kCompareLines;
  ImGui::BeginChild("disk_compare", ImVec2(0.0f, height), true, ImGuiWindowFlags_HorizontalScrollbar);
  std::string_view rest = listing;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ImVec4 colour = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    if (!line.empty() && line[0] == '-') colour = ImVec4(0.75f, 0.38f, 0.42f, 1.0f);
    if (!line.empty() && line[0] == '+') colour = ImVec4(0.64f, 0.75f, 0.55f, 1.0f);
    if (line.rfind("@@", 0) == 0) colour = ImVec4(0.56f, 0.63f, 0.70f, 1.0f);
    want_glyphs(line, ImGui::GetFont());
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(line.data(), line.data() + line.size());
    ImGui::PopStyleColor();
  }
  ImGui::EndChild();
  ImGui::PopFont();
}

}  // namespace

void draw_disk_bar(MyApp& app, Tab& tab) {
  if (!tab.disk.changed_text) return;
  editor::TabEditor& ed = app.editors.for_tab(tab);
  ImGui::PushID("disk_bar");
  ImGui::AlignTextToFramePadding();
  label("⚠️ File changed on disk:");
  ImGui::SameLine();
  bool answered = false;
  if (ImGui::Button("Reload")) {
    editor::reload_from_disk(tab);
    answered = true;
  }
  separator_dot();
  if (ImGui::Button("Keep Mine")) {
    editor::keep_tab_text(tab);
    answered = true;
  }
  separator_dot();
  if (ImGui::Button("Compare")) ed.disk_compare.open = !ed.disk_compare.open;
  if (answered) {
    ed.disk_compare = {};
  } else if (ed.disk_compare.open) {
    draw_listing(comparison(ed, tab));
  }
  ImGui::PopID();
}

}  // namespace oak::ui
