#include "build/ui/problems_view.hpp"

#include <imgui.h>

#include <filesystem>

#include "ui/panels.hpp"

namespace oak::ui {
namespace {

std::string count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

std::string row_text(const build::Diagnostic& d) {
  std::string text = d.severity == build::Severity::error ? "❌ " : "⚠ ";
  if (!d.code.empty()) text += "[" + d.code + "] ";
  text += d.message;
  // A language server names files in full: the name is enough to read,
  // the click takes the whole path.
  const std::string file = d.source.empty() ? d.file : std::filesystem::path(d.file).filename().string();
  if (!d.file.empty()) text += "  " + file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column);
  return text;
}

}  // namespace

std::string problems_summary(const build::DiagnosticReport& report) {
  if (report.errors == 0 && report.warnings == 0) return "✅ No problems";
  return "❌ " + count(report.errors, "error", "errors") + "  ⚠ " + count(report.warnings, "warning", "warnings");
}

bool ProblemsView::available() const {
  if (model_.problems.result() != nullptr) return true;
  for (const auto& file : model_.problems.live())
    if (!file.diagnostics.empty()) return true;
  return false;
}

Attention ProblemsView::attention() {
  // What a server finds while the user types only marks the tab: raising
  // it on each keystroke would take the user's view away.
  if (live_judged_ != model_.problems.generation()) {
    live_judged_ = model_.problems.generation();
    for (const auto& file : model_.problems.live())
      for (const auto& d : file.diagnostics) unseen_ = unseen_ || d.severity == build::Severity::error;
  }
  if (judged_ != model_.problems.build_generation()) {
    judged_ = model_.problems.build_generation();
    const build::BuildResult* result = model_.problems.result();
    if (result && (result->report.errors > 0 || result->setup_error)) {
      unseen_ = true;
      return Attention::raise;
    }
    unseen_ = result && result->report.warnings > 0;
  }
  return unseen_ ? Attention::hint : Attention::none;
}

void ProblemsView::draw(const GuiContextHandle& ctx) {
  const build::BuildResult* result = model_.problems.result();
  if (!available()) return;
  unseen_ = false;
  ImGui::AlignTextToFramePadding();
  // The build's rows first, then the servers' (file by file).
  const build::DiagnosticReport all = model_.problems.summary();
  // A build that never got to compile has no diagnostics, yet no "✅" either.
  const bool nothing_read = all.diagnostics.empty();
  if (!(result && result->setup_error && nothing_read)) {
    label(problems_summary(all).c_str());
    ImGui::SameLine();
  }
  ImGui::BeginDisabled(!model_.can_fix());
  if (ImGui::Button("🩹 Fix with Model")) model_.fix(ctx);
  ImGui::EndDisabled();
  // Said beside the disabled button: what the model cannot fix, and what to do.
  if (result && result->setup_error) label(result->setup_error->text.c_str());

  ImGui::BeginChild("problems_list", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
  // Only the rows in view are laid out: a broken build can report hundreds.
  const std::vector<build::Diagnostic>& diagnostics = all.diagnostics;
  const build::Diagnostic* clicked = nullptr;
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(diagnostics.size()));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const build::Diagnostic& d = diagnostics[static_cast<std::size_t>(i)];
      const std::string text = row_text(d);
      ImGui::PushID(i);
      // The row's text is drawn over a selectable of its own, since a
      // message may hold "##", which a label would take for an ID.
      const ImVec2 at = ImGui::GetCursorPos();
      if (ImGui::Selectable("##problem", false, ImGuiSelectableFlags_AllowItemOverlap,
                            ImVec2(ImGui::CalcTextSize(text.c_str()).x, 0.0f)))
        clicked = &d;
      const bool row_hovered = ImGui::IsItemHovered();
      ImGui::SetCursorPos(at);
      label(text.c_str());
      // Who found it, dimmed after the row.
      ImGui::SameLine();
      ImGui::TextDisabled("%s", d.source.empty() ? "cargo" : d.source.c_str());
      ImGui::PopID();
      if (row_hovered && !d.notes.empty()) {
        std::string notes;
        for (const std::string& note : d.notes) notes += (notes.empty() ? "" : "\n") + note;
        ImGui::SetTooltip("%s", notes.c_str());
      }
    }
  }
  // Opened once the list is drawn, so every row saw the same state.
  if (clicked) {
    const build::Diagnostic chosen = *clicked;  // `all` goes with this frame
    model_.open(chosen);
  }
  ImGui::EndChild();
}

}  // namespace oak::ui
