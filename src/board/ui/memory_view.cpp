/*
 * Draws the size figures of the latest board build and tells the window when they deserve a look.
 * Everything shown is read afresh from the model's memory state on each draw; the view itself
 * keeps only which generation it has judged and whether that one is still unseen. attention() sets
 * the unseen mark when the generation moves on, and draw() clears it.
 */
#include "board/ui/memory_view.hpp"

#include <imgui.h>

#include <string>

#include "ui/panels.hpp"

namespace oak::ui {
namespace {

// Readable on either theme's background.
ImVec4 overflow_red(bool dark) { return dark ? ImVec4(1.0f, 0.42f, 0.42f, 1.0f) : ImVec4(0.72f, 0.0f, 0.0f, 1.0f); }

void figure_row(const char* name, std::uint64_t bytes, std::uint64_t total) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  label(name);
  ImGui::TableNextColumn();
  label((board::grouped(bytes) + " bytes").c_str());
  ImGui::TableNextColumn();
  label(board::percent_text(bytes, total).c_str());
}

}  // namespace

bool MemoryView::available() const {
  return model_.memory.report() != nullptr || !model_.memory.error().empty();
}

Attention MemoryView::attention() {
  // Storing the generation first makes an overflow raise the view once per report: the next call
  // finds nothing new and answers with the hint, until draw() clears it.
  if (judged_ != model_.memory.generation()) {
    judged_ = model_.memory.generation();
    unseen_ = true;
    const board::MemoryReport* report = model_.memory.report();
    if (report)
      for (const auto& r : report->regions)
        if (r.overflow) return Attention::raise;
  }
  return unseen_ ? Attention::hint : Attention::none;
}

void MemoryView::draw(const GuiContextHandle&) {
  unseen_ = false;
  // With no callback set, the theme counts as dark.
  const bool dark = model_.dark ? model_.dark() : true;
  ImGui::BeginChild("memory_report", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  if (!model_.memory.error().empty()) label(model_.memory.error().c_str());
  const board::MemoryReport* report = model_.memory.report();
  // BeginChild needs its EndChild on every path, so each early return closes the child first. With
  // an error but no report, the error line is all there is.
  if (!report) {
    ImGui::EndChild();
    return;
  }
  if (!report->elf.empty()) label(report->elf.string().c_str());
  for (const board::RegionUse& r : report->regions) {
    const std::string line = board::region_line(r);
    if (r.overflow) ImGui::PushStyleColor(ImGuiCol_Text, overflow_red(dark));
    label(line.c_str());
    if (r.overflow) ImGui::PopStyleColor();
  }
  if (report->sections.empty()) {
    ImGui::EndChild();
    return;
  }
  ImGui::Spacing();
  // The shares are of the sum of these five figures, not of a region's capacity, so the rows
  // together make up the whole.
  const std::uint64_t total = report->text + report->rodata + report->data + report->bss + report->rest;
  constexpr ImGuiTableFlags kTable = ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV;
  // The split on the left, the symbols beside it: the bottom panel is wide and low.
  if (ImGui::BeginTable("memory_columns", 2, ImGuiTableFlags_SizingStretchProp)) {
    // Sized for a seven-digit byte count, with eight cell paddings for the gaps of the three inner
    // columns.
    const float split_width =
        ImGui::CalcTextSize(".rodata  1,048,576 bytes  100.0 %").x + 8 * ImGui::GetStyle().CellPadding.x;
    ImGui::TableSetupColumn("split", ImGuiTableColumnFlags_WidthFixed, split_width);
    ImGui::TableSetupColumn("symbols", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableNextColumn();
    heading("Sections");
    if (ImGui::BeginTable("memory_split", 3, kTable)) {
      figure_row(".text", report->text, total);
      figure_row(".rodata", report->rodata, total);
      figure_row(".data", report->data, total);
      figure_row(".bss", report->bss, total);
      figure_row("other", report->rest, total);
      ImGui::EndTable();
    }
    ImGui::TableNextColumn();
    heading("Largest symbols");
    if (ImGui::BeginTable("memory_symbols", 2, kTable)) {
      for (const board::SymbolUse& s : report->largest) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        label((board::grouped(s.size) + " bytes").c_str());
        ImGui::TableNextColumn();
        label(s.name.c_str());
      }
      ImGui::EndTable();
    }
    ImGui::EndTable();
  }
  ImGui::EndChild();
}

}  // namespace oak::ui
