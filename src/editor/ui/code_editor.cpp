#include "editor/ui/code_editor.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/tab_editor.hpp"
#include "editor/ui/editor_input.hpp"
#include "editor/ui/find_marks.hpp"
#include "editor/ui/laid_out_text.hpp"
#include "editor/ui/range_fill.hpp"
#include "util/blink.hpp"

namespace oak::editor::ui {
namespace {

constexpr float kCaretWidth = 1.5f;
constexpr BlinkRhythm kCaretBlink{1.2, 0.8};
constexpr std::size_t kColourNextFrameBytes = 1u << 20;

// Width in bytes of the longest line: an upper bound of its cells for all
// but tab-indented lines, enough to size the scrollable area.
std::size_t widest_line(const EditorModel& model) {
  const LineIndex& lines = model.lines();
  std::size_t widest = 0;
  for (std::size_t l = 0; l < lines.line_count(); ++l) {
    const std::size_t end =
        l + 1 < lines.line_count() ? lines.line_start(l + 1) : model.text().size();
    widest = std::max(widest, end - lines.line_start(l));
  }
  return widest;
}

std::size_t offset_under_mouse(const EditorModel& model, const LaidOutText& lt, ImVec2 origin) {
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const float row = std::floor((mouse.y - origin.y) / lt.line_height);
  const std::size_t line = row < 0 ? 0 : static_cast<std::size_t>(row);
  const int column = std::max(0, static_cast<int>(std::lround((mouse.x - origin.x) / lt.cell_width)));
  return model.offset_at(line, column);
}

void activate(ImGuiID id, ImGuiWindow* window) {
  ImGui::SetActiveID(id, window);
  ImGui::SetFocusID(id, window);
  ImGui::FocusWindow(window);
  claim_editor_keys();
}

void draw_selection(ImDrawList& dl, const EditorModel& model, const LaidOutText& lt, ImVec2 origin,
                    std::size_t first, std::size_t last, ImU32 colour) {
  const Selection sel = model.selection();
  fill_text_range(dl, model, lt, origin, first, last, sel.lo(), sel.hi(), colour);
}

}  // namespace

float code_editor(const char* label, TabEditor& editor, std::string& text, ImVec2 min_size,
                  const CodeEditorLook& look, const GuiContextHandle& ctx, const EditorDecoration& decorate,
                  const KeyIntercept& intercept) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  [[maybe_unused]] ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiIO& io = ImGui::GetIO();
  EditorModel& model = editor.model;
  // A large text taken in whole (a file just opened, a reload) has cost this
  // frame enough: its colouring starts with the next one.
  const bool defer_colouring = model.bind(text) && text.size() > kColourNextFrameBytes;

  LaidOutText lt = highlight_layouter(nullptr, {}, std::nullopt, look.text);
  const ImGuiID id = window->GetID(label);
  const ImVec2 origin = window->DC.CursorPos;

  // --- Input (before sizing and drawing, so this frame shows its result) --
  const ImRect visible = window->ClipRect;
  const int rows = static_cast<int>(std::max(0.0f, visible.GetHeight()) / lt.line_height);
  const auto page_lines = static_cast<std::size_t>(std::max(1, rows - 1));
  const ImRect hit_box(origin, ImVec2(std::max(origin.x + min_size.x, visible.Max.x),
                                      std::max(origin.y + min_size.y,
                                               origin.y + static_cast<float>(model.lines().line_count()) * lt.line_height)));
  const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                       hit_box.Contains(io.MousePos) && visible.Contains(io.MousePos);
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
  const double now = ImGui::GetTime();
  // The key that handed the keyboard over (Enter in a bar's field) is not the editor's.
  const bool handed_over = std::exchange(editor.take_keyboard, false);
  if (handed_over) activate(id, window);
  if (hovered && io.MouseClicked[0]) {
    activate(id, window);
    const std::size_t at = offset_under_mouse(model, lt, origin);
    if (io.MouseDoubleClicked[0]) {
      model.select_word_at(at);
      editor.dragging = false;
    } else {
      model.set_caret(at, io.KeyShift);
      editor.dragging = true;
    }
    editor.last_input_time = now;
  }
  if (!io.MouseDown[0]) editor.dragging = false;
  // A click anywhere else takes the keyboard away.
  if (g.ActiveId == id && io.MouseClicked[0] && !hovered) ImGui::ClearActiveID();
  const bool active = g.ActiveId == id;
  // Other widgets stay clickable while the editor has the keyboard: a click
  // on a tab label or button must work at once, not after a first click
  // that only takes the focus away.
  if (active) {
    g.ActiveIdAllowOverlap = true;
    g.WantTextInputNextFrame = 1;  // tells the platform that text is being typed
  }
  if (active && editor.dragging) {
    const std::size_t at = offset_under_mouse(model, lt, origin);
    if (at != model.caret()) {
      model.set_caret(at, true);
      editor.reveal_caret = true;
    }
  }
  if (active && !handed_over && ((intercept && intercept(model)) || apply_keyboard(model, page_lines))) {
    editor.last_input_time = now;
    editor.reveal_caret = true;
  }

  // --- Size: at least the offered area, else as large as the text ---------
  if (editor.measured_version != model.version()) {
    editor.widest_line = widest_line(model);
    editor.measured_version = model.version();
  }
  const std::size_t line_count = model.lines().line_count();
  const ImVec2 content(static_cast<float>(editor.widest_line + 2) * lt.cell_width,
                       static_cast<float>(line_count) * lt.line_height);
  const ImRect bb(origin, ImVec2(origin.x + std::max(min_size.x, content.x),
                                 origin.y + std::max(min_size.y, content.y)));
  ImGui::ItemSize(bb);
  const bool shown = ImGui::ItemAdd(bb, id);
  IMGUI_TEST_ENGINE_ITEM_INFO(id, label, 0);

  // --- Drawing: only the lines inside the visible part --------------------
  lt = highlight_layouter(defer_colouring ? nullptr : editor.layouter.get(), text, model.version(), look.text);
  if (editor.layouter && (defer_colouring || !editor.layouter->complete()) && ctx) ctx->request_repaint();
  if (shown) {
    ImDrawList& dl = *window->DrawList;
    dl.AddRectFilled(ImMax(bb.Min, visible.Min), ImMin(bb.Max, visible.Max), look.background);
    const auto row_of = [&](float y) {
      const float r = std::floor((y - origin.y) / lt.line_height);
      return r < 0 ? std::size_t{0} : std::min(line_count, static_cast<std::size_t>(r));
    };
    const std::size_t first = row_of(visible.Min.y);
    const std::size_t last = std::min(line_count, row_of(visible.Max.y) + 1);
    draw_selection(dl, model, lt, origin, first, last, look.selection);
    draw_find_marks(dl, editor, lt, origin, first, last);
    const LineIndex& lines = model.lines();
    for (std::size_t l = first; l < last; ++l) {
      const std::size_t start = lines.line_start(l);
      const std::size_t end = l + 1 < line_count ? lines.line_start(l + 1) : text.size();
      draw_line(dl, lt, l, std::string_view(text).substr(start, end - start),
                ImVec2(origin.x, origin.y + static_cast<float>(l) * lt.line_height));
    }
    if (decorate) decorate(EditorPaint{&dl, origin, lt.cell_width, lt.line_height, first, last, &model});
  }

  // --- Caret ---------------------------------------------------------------
  const std::size_t caret_line = model.lines().line_of(model.caret());
  const ImVec2 caret_pos(origin.x + static_cast<float>(model.column_at(model.caret())) * lt.cell_width,
                         origin.y + static_cast<float>(caret_line) * lt.line_height);
  if (active) {
    const bool blink = io.ConfigInputTextCursorBlink;
    const double since_input = now - editor.last_input_time;
    if (!blink || blink_on(kCaretBlink, since_input))
      window->DrawList->AddRectFilled(caret_pos, ImVec2(caret_pos.x + kCaretWidth, caret_pos.y + lt.line_height),
                                      look.caret);
    if (blink && ctx) ctx->request_repaint_in(seconds_to_next_change(kCaretBlink, since_input));
  }
  if (editor.reveal_caret) {
    // A margin of a few cells and a line so the caret never sits on the edge.
    const ImRect caret_box(ImVec2(caret_pos.x - 4 * lt.cell_width, caret_pos.y - lt.line_height),
                           ImVec2(caret_pos.x + 4 * lt.cell_width, caret_pos.y + 2 * lt.line_height));
    ImGui::ScrollToRect(window, caret_box,
                        ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_KeepVisibleEdgeY |
                            ImGuiScrollFlags_NoScrollParent);
    editor.reveal_caret = false;
  }
  return lt.line_height;
}

}  // namespace oak::editor::ui
