/*
 * Shows the kept versions of one file beside a diff of the chosen version against the file as it
 * is now. draw() calls reload() when its data is over a second old, and at once after a click or a
 * restore. reload() reads the version list, the current file and the selected version, and makes a
 * new diff only if one of the two sides changed. The drawing then works from the members alone, so
 * it never reads the disk itself.
 */
#include "codegen/ui/history_view.hpp"

#include <imgui.h>
#include <time.h>

#include <chrono>

#include "codegen/ui/review_view.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"
#include "ui/visuals.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"

namespace oak::ui {
namespace {

// The file clock has its own epoch, so the time is moved to the system clock and cast to its
// resolution before to_time_t can take it. The result has no year, as in "03-09 14:05:07".
std::string local_time(std::filesystem::file_time_type t) {
  const auto system = std::chrono::file_clock::to_sys(t);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char buf[32];
  std::strftime(buf, sizeof buf, "%m-%d %H:%M:%S", &parts);
  return buf;
}

// The first line of a prompt, short enough for one row.
std::string prompt_line(const std::string& prompt) {
  if (prompt.empty()) return "(prompt not known)";
  // Without a line break find_first_of gives npos, and substr then takes the whole prompt.
  std::string line = prompt.substr(0, prompt.find_first_of("\r\n"));
  // The limit is 80 bytes, not characters, so the cut can fall inside a character: after 79 ASCII
  // bytes, only the first byte of a two-byte letter stays. utf8_lossy mends that end before the
  // ellipsis is added.
  if (line.size() > 80) line = utf8_lossy(line.substr(0, 80)) + "…";
  return line;
}

}  // namespace

void HistoryView::reload() {
  // Set before anything can fail, so that a failing read is also tried only once a second and not
  // every frame.
  loaded_at_ = ImGui::GetTime();
  const std::filesystem::path root = model_.history_root();
  if (root.empty()) {
    entries_.clear();
    error_ = "No versions are kept (no state folder)";
    return;
  }
  workspace::FileHistory history(root);
  const std::filesystem::path target = model_.target();
  auto entries = history.entries(target);
  if (!entries) {
    // The entries read last stay on show beside the error.
    error_ = "❌ " + entries.error().message;
    return;
  }
  error_.clear();
  entries_ = std::move(entries).value();
  // Stays empty when the file cannot be read or was not read whole; the version is then compared
  // with empty text.
  std::string current;
  if (auto read = read_regular_file(target, workspace::FileHistory::kMaxFileBytes); read && !read->more)
    current = std::move(read->bytes);
  std::string version;
  if (selected_) {
    auto text = history.version(target, *selected_);
    if (!text) {
      // A version that can no longer be read loses its selection, which also makes the test below
      // replace the old diff with an empty one.
      selected_.reset();
    } else {
      version = std::move(text).value();
    }
  }
  // Diffed again only when a side changed, since a diff costs more than a read.
  if (selected_ != diffed_ || version != version_text_ || current != current_text_) {
    // The texts move into the members before the diff is made, because its lines point into them;
    // a diff of the locals would dangle after the return.
    version_text_ = std::move(version);
    current_text_ = std::move(current);
    diffed_ = selected_;
    diff_ = selected_ ? diff_hunks(version_text_, current_text_) : LineDiff{};
  }
}

void HistoryView::draw(const GuiContextHandle&) {
  // loaded_at_ starts at -1, so the first draw loads whatever the clock says.
  if (loaded_at_ < 0 || ImGui::GetTime() - loaded_at_ > 1.0) reload();
  const Visuals v = visuals(model_.dark());

  ImGui::AlignTextToFramePadding();
  label(("🕘 " + std::to_string(entries_.size()) + (entries_.size() == 1 ? " version" : " versions") + " of " +
         path_display(model_.target().filename()))
            .c_str());
  ImGui::SameLine();
  ImGui::BeginDisabled(!selected_);
  if (ImGui::Button("Restore") && selected_) {
    model_.restore(*selected_);
    reload();
  }
  ImGui::EndDisabled();
  if (!error_.empty()) {
    ImGui::SameLine();
    label(error_.c_str());
  }

  const float list_width = ImGui::GetContentRegionAvail().x * 0.4f;
  ImGui::BeginChild("history_versions", ImVec2(list_width, 0), true);
  std::optional<std::uint64_t> clicked;
  // A long history lays out only the rows in view.
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(entries_.size()));
  while (clipper.Step()) {
    for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
      // Rows run backwards through the entries: with 5 of them, row 0 shows index 4 and row 4
      // shows index 0.
      const workspace::VersionEntry& e = entries_[entries_.size() - 1 - static_cast<std::size_t>(row)];
      const std::string number = std::to_string(e.number);
      const std::string text = "#" + number + "  " + prompt_line(e.prompt);
      want_glyphs(text, ImGui::GetFont());
      // The time first: a long prompt is what the list's edge may cut.
      ImGui::TextColored(v.weak_text, "%s", local_time(e.kept_at).c_str());
      ImGui::SameLine();
      if (!e.build.empty()) {
        want_glyphs(e.build, ImGui::GetFont());
        // The mark's own colour says it.
        ImGui::TextUnformatted(e.build.c_str());
        ImGui::SameLine();
      }
      // The toolkit takes the row's identity from "###" onwards, so two versions with the same
      // prompt stay apart.
      if (ImGui::Selectable((text + "###version" + number).c_str(), selected_ == e.number)) clicked = e.number;
    }
  }
  ImGui::EndChild();
  // Handled after the loop because reload() replaces entries_, which the rows and the clipper's
  // count rely on.
  if (clicked) {
    selected_ = clicked;
    reload();
  }

  ImGui::SameLine();
  ImGui::BeginChild("history_diff", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
  if (!selected_) {
    ImGui::TextColored(v.weak_text, "Select a version to see how the current file differs from it.");
  } else if (diff_.hunks.empty()) {
    label("The current file holds this version.");
  } else {
    label(("#" + std::to_string(*selected_) + " → now: - in that version, + in the file now").c_str());
    for (const DiffHunk& hunk : diff_.hunks) {
      draw_diff_hunk(diff_, hunk, v);
      ImGui::Separator();
    }
  }
  ImGui::EndChild();
}

}  // namespace oak::ui
