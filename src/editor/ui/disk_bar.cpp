/*
 * Draws the bar that asks what to do about a file changed on disk, and a coloured line comparison
 * below it on demand. The buttons are handled first, so a click on Compare shows or hides the
 * listing in the same frame. The listing is kept in the tab's editor state between frames and is
 * rebuilt when its recorded text version, disk size or disk hash no longer matches. Once the user
 * has answered, that state is reset and no listing is drawn.
 */
#include "editor/ui/disk_bar.hpp"

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "editor/disk_sync.hpp"
#include "editor/tab_editor.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"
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
const std::vector<std::string>& comparison(editor::TabEditor& ed, const Tab& tab) {
  auto& cmp = ed.disk_compare;
  const std::string& disk = *tab.disk.changed_text;
  const std::size_t disk_hash = std::hash<std::string_view>{}(disk);
  // Empty lines mean that nothing has been built yet, since a finished listing holds at least its
  // two header lines. The disk text has no version number here, so its size and hash stand in for
  // one.
  if (cmp.lines.empty() || cmp.made_for_version != ed.model.version() || cmp.made_for_disk_size != disk.size() ||
      cmp.made_for_disk_hash != disk_hash) {
    const std::string listing = "--- on disk\n+++ in the tab\n" + unified_listing(diff_lines(disk, tab.text));
    cmp.lines.clear();
    for (std::size_t start = 0; start < listing.size();) {
      const std::size_t end = listing.find('\n', start);
      cmp.lines.push_back(listing.substr(start, end - start));
      start = end + 1;
    }
    cmp.made_for_version = ed.model.version();
    cmp.made_for_disk_size = disk.size();
    cmp.made_for_disk_hash = disk_hash;
  }
  return cmp.lines;
}

ImVec4 colour_of(const std::string& line) {
  if (line.rfind("@@", 0) == 0) return ImVec4(0.56f, 0.63f, 0.70f, 1.0f);
  // The file headers must be tested before the single signs: "--- on disk" also begins with '-'
  // and would otherwise take the colour of a removed line.
  if (line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) return ImGui::GetStyleColorVec4(ImGuiCol_Text);
  if (!line.empty() && line[0] == '-') return ImVec4(0.75f, 0.38f, 0.42f, 1.0f);
  if (!line.empty() && line[0] == '+') return ImVec4(0.64f, 0.75f, 0.55f, 1.0f);
  return ImGui::GetStyleColorVec4(ImGuiCol_Text);
}

void draw_listing(const std::vector<std::string>& lines) {
  ImGui::PushFont(font(FontRole::Mono));
  const float height = ImGui::GetTextLineHeightWithSpacing() * kCompareLines;
  ImGui::BeginChild("disk_compare", ImVec2(0.0f, height), true, ImGuiWindowFlags_HorizontalScrollbar);
  // Only the rows in view are laid out: a comparison may be long.
  ImGuiListClipper clipper;
  // The clipper works out the visible range from one row height, so each entry must stay a single
  // unwrapped line of text.
  clipper.Begin(static_cast<int>(lines.size()));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const std::string& line = lines[static_cast<std::size_t>(i)];
      ImGui::PushStyleColor(ImGuiCol_Text, colour_of(line));
      label(line.c_str());
      ImGui::PopStyleColor();
    }
  }
  // EndChild is due whatever BeginChild returned, and the child must end before the font pushed
  // outside it is popped.
  ImGui::EndChild();
  ImGui::PopFont();
}

}  // namespace

void draw_disk_bar(editor::Documents& documents, Tab& tab) {
  // This guard is what lets comparison() dereference changed_text further down.
  if (!tab.disk.changed_text) return;
  editor::TabEditor& ed = documents.editors.for_tab(tab);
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
    // Dropping the cached listing here makes a later change on disk start from a fresh comparison.
    // The else keeps comparison() from reading changed_text after a button has already dealt with
    // it.
    ed.disk_compare = {};
  } else if (ed.disk_compare.open) {
    draw_listing(comparison(ed, tab));
  }
  ImGui::PopID();
}

}  // namespace oak::ui
