/*
 * Draws a generated change hunk by hunk and passes each decision on to the CodeReview, which holds
 * the diff, the decisions and the current hunk. In a frame, draw() handles the keys first, then
 * the buttons for the whole review, then the hunks with their own buttons. Any of these steps may
 * close the review, so is_open() is asked again before going on. draw_diff_hunk() needs no review
 * and also serves the history view.
 */
#include "codegen/ui/review_view.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>

#include "ui/fonts.hpp"
#include "ui/panels.hpp"
#include "ui/visuals.hpp"
#include "util/text.hpp"

namespace oak::ui {
namespace {

using Decision = codegen::CodeReview::Decision;

// Repeat is on, so holding an arrow key walks through the changes.
bool key(ImGuiKey k) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(k), true); }

ImU32 colour(const ImVec4& c) { return ImGui::ColorConvertFloat4ToU32(c); }

}  // namespace

void draw_diff_hunk(const LineDiff& diff, const DiffHunk& hunk, const Visuals& v) {
  ImGui::PushFont(font(FontRole::Mono));
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const float h = ImGui::GetTextLineHeight();
  // A rewritten file is one hunk of every line: only those in view are laid out.
  ImGuiListClipper clipper;
  // The row height is given, so the clipper need not measure a first row.
  clipper.Begin(static_cast<int>(hunk.lines_end - hunk.lines_begin), ImGui::GetTextLineHeightWithSpacing());
  while (clipper.Step()) {
    for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
      // Rows count from the hunk's start: with lines_begin at 40, row 3 is diff.lines[43].
      const DiffLine& line = diff.lines[hunk.lines_begin + static_cast<std::size_t>(row)];
      const char mark = line.kind == DiffLine::Kind::same ? ' ' : line.kind == DiffLine::Kind::removed ? '-' : '+';
      std::string text = std::string(1, mark) + " " + std::string(line.text);
      if (!is_valid_utf8(text)) text = utf8_lossy(text);
      want_glyphs(text, ImGui::GetFont());
      // Taken before the text moves the cursor. The fill is drawn first so that it lies under the
      // text, and it is as wide as the longer of panel and line, so a long line stays coloured
      // when scrolled sideways.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      if (line.kind != DiffLine::Kind::same)
        draw->AddRectFilled(at, ImVec2(at.x + std::max(width, ImGui::CalcTextSize(text.c_str()).x), at.y + h),
                            colour(line.kind == DiffLine::Kind::added ? v.diff_added_bg : v.diff_removed_bg));
      ImGui::TextUnformatted(text.c_str());
    }
  }
  ImGui::PopFont();
}

// Raises the panel once per review: the serial is stored on the first call, so a second call for
// the same review gives none. The error of an earlier review goes at the same time.
Attention ReviewView::attention() {
  if (!model_.review.is_open() || model_.review.serial() == seen_serial_) return Attention::none;
  seen_serial_ = model_.review.serial();
  error_.clear();
  return Attention::raise;
}

// A success clears the message of an earlier failure; a failure stays on show until the next undo
// or the next review.
void ReviewView::undo(std::size_t hunk) {
  const Status done = model_.review.undo(hunk, model_.history_root(), model_.tabs);
  error_ = done ? std::string() : "❌ " + done.error().message;
}

void ReviewView::draw(const GuiContextHandle&) {
  codegen::CodeReview& review = model_.review;
  if (!review.is_open()) return;
  const Visuals v = visuals(model_.dark());
  const LineDiff& diff = review.diff();
  const std::size_t hunks = diff.hunks.size();

  // The keys act once the panel has the keyboard, so they never take the editor's.
  const bool keys = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::GetIO().WantTextInput;
  if (keys && (key(ImGuiKey_DownArrow) || key(ImGuiKey_UpArrow))) {
    // Down wins when both arrows are pressed in the same frame.
    review.move(key(ImGuiKey_DownArrow) ? 1 : -1);
    scroll_to_current_ = true;
  } else if (keys && (key(ImGuiKey_Enter) || key(ImGuiKey_KeyPadEnter))) {
    review.keep(review.current());
    // The key moves on to another change, so pressing Enter repeatedly works through the review;
    // the Keep button stays on its hunk.
    review.move(1);
    if (!review.is_open()) return;
  } else if (keys && key(ImGuiKey_Backspace)) {
    undo(review.current());
    if (!review.is_open()) return;
    review.move(1);
  }

  ImGui::AlignTextToFramePadding();
  label(("🔍 " + path_display(review.file().filename()) + ": " + std::to_string(hunks) +
         (hunks == 1 ? " change, " : " changes, ") + std::to_string(review.pending()) + " to decide")
            .c_str());
  ImGui::SameLine();
  if (ImGui::Button("Keep All")) {
    review.keep_all();
    // Nothing more is drawn in this frame, as the diff and decisions belong to the review just
    // decided.
    return;
  }
  ImGui::SameLine();
  if (ImGui::Button("Undo All")) {
    const Status done = review.undo_all(model_.history_root(), model_.tabs);
    error_ = done ? std::string() : "❌ " + done.error().message;
    if (!review.is_open()) return;
  }
  ImGui::SameLine();
  ImGui::TextColored(v.weak_text, "Up/Down: change · Enter: keep · Backspace: undo");
  if (!error_.empty()) label(error_.c_str());

  ImGui::BeginChild("review_hunks", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
  std::optional<std::size_t> undo_hunk;
  // The caret callback may be unset, which counts as no caret.
  const std::optional<std::size_t> caret = model_.caret ? model_.caret() : std::nullopt;
  const std::optional<std::size_t> caret_hunk = caret ? review.hunk_at(*caret) : std::nullopt;
  // Keep is acted on inside the loop and may close the review, so each round asks again before
  // reading decisions.
  for (std::size_t i = 0; i < hunks && review.is_open(); ++i) {
    const DiffHunk& hunk = diff.hunks[i];
    const Decision decision = review.decisions()[i];
    const bool current = i == review.current();
    // Every hunk has the same button labels; the index keeps their identities apart.
    ImGui::PushID(static_cast<int>(i));
    const DiffLine& first = diff.lines[hunk.change_begin];
    const std::string head = std::string(current ? "▶ " : "   ") + "line " + std::to_string(first.after_line + 1) +
                             (decision == Decision::kept     ? "  ✔ kept"
                              : decision == Decision::undone ? "  ↩ undone"
                                                             : "") +
                             (caret_hunk == i ? "  ← caret" : "");
    ImGui::AlignTextToFramePadding();
    if (current) ImGui::TextColored(v.diff_marker, "%s", head.c_str());
    else ImGui::TextUnformatted(head.c_str());
    if (current && scroll_to_current_) {
      // Puts the heading a fifth of the way down the panel. The flag is then cleared, or the panel
      // would jump back every frame and could not be scrolled by hand.
      ImGui::SetScrollHereY(0.2f);
      scroll_to_current_ = false;
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(decision != Decision::pending);
    if (ImGui::Button("✔ Keep")) {
      review.set_current(i);
      review.keep(i);
    }
    ImGui::SameLine();
    if (ImGui::Button("↩ Undo")) undo_hunk = i;
    ImGui::EndDisabled();
    draw_diff_hunk(diff, hunk, v);
    ImGui::Separator();
    ImGui::PopID();
  }
  ImGui::EndChild();
  // Acted on once every hunk is drawn, so none is drawn from a changed review.
  if (undo_hunk) {
    review.set_current(*undo_hunk);
    undo(*undo_hunk);
  }
}

}  // namespace oak::ui
