/*
 * Draws the output log as one item as large as its whole text, and handles selecting and copying
 * in it. Each frame measures the lines not yet final, reserves the item, applies mouse and
 * keyboard to the selection, then paints just the rows inside the clip rectangle. The selection
 * lives in the view state as two byte offsets into the whole text, anchor and caret, in either
 * order. Hit testing and painting must use the same origin and row height, or clicks land on the
 * wrong line.
 */
#include "ui/log_view.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "ui/fonts.hpp"

namespace oak::ui {

namespace {

// Widths of the lines not measured yet; every line but the last is final.
void measure(OutputViewState& view, ImFont* font) {
  if (view.measured_font != font || view.measured_size != font->FontSize) {
    view.measured_font = font;
    view.measured_size = font->FontSize;
    view.measured_lines = 0;
    view.text_width = 0;
  }
  const LogLines& lines = view.lines;
  const std::size_t count = lines.line_count();
  for (std::size_t i = view.measured_lines; i < count; ++i) {
    const std::string_view line = lines.line(i);
    view.text_width = std::max(view.text_width, ImGui::CalcTextSize(line.data(), line.data() + line.size()).x);
  }
  // The last line may still grow, so it is measured again next time: with 5 lines this becomes 4,
  // and the next call starts at index 4. Needs at least one line.
  view.measured_lines = count - 1;
  // As the toolkit measures text: a break at the very end adds no line.
  const std::size_t shown = count > 1 && lines.line(count - 1).empty() ? count - 1 : count;
  view.text_height = static_cast<float>(shown) * ImGui::GetFontSize();
}

// The byte of `line` nearest to `x` pixels from its start.
std::size_t offset_at(std::string_view line, float x) {
  const ImFont* font = ImGui::GetFont();
  const float scale = ImGui::GetFontSize() / font->FontSize;
  float at = 0;
  const char* p = line.data();
  const char* end = p + line.size();
  while (p < end) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, p, end);
    const float advance = font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
    // Past the middle of a character the offset goes behind it: with 8-pixel characters, x = 11
    // gives offset 1 and x = 13 gives 2.
    if (x < at + advance * 0.5f) break;
    at += advance;
    p += n > 0 ? n : 1;
  }
  return static_cast<std::size_t>(p - line.data());
}

bool is_word_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  // Bytes from 0x80 up are parts of multi-byte UTF-8 characters; counting them as word bytes keeps
  // a double-click from splitting one. std::isalnum needs the unsigned value.
  return b >= 0x80 || b == '_' || std::isalnum(b);
}

// Selection by mouse (drag, Shift+click, double-click for a word) and
// Ctrl+A / Ctrl+C while the log has the focus. The log is never edited.
void select(OutputViewState& view, ImGuiID id, const ImRect& bb, ImVec2 origin, float line_height) {
  const LogLines& lines = view.lines;
  const ImGuiIO& io = ImGui::GetIO();
  const auto offset_under_mouse = [&] {
    const float row = std::floor((io.MousePos.y - origin.y) / line_height);
    // A pointer above or below the text, as in a drag out of the view, picks the first or last
    // line.
    const auto line = static_cast<std::size_t>(std::clamp(row, 0.0f, static_cast<float>(lines.line_count() - 1)));
    const std::string_view text = lines.line(line);
    return lines.starts()[line] + offset_at(text, io.MousePos.x - origin.x);
  };
  ImGuiContext& g = *GImGui;
  const bool hovered = ImGui::ItemHoverable(bb, id);
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
  if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    // Holding the active id lets the drag go on in later frames when the pointer leaves the item.
    ImGui::SetActiveID(id, ImGui::GetCurrentWindow());
    ImGui::FocusWindow(ImGui::GetCurrentWindow());
    const std::size_t at = offset_under_mouse();
    view.caret = at;
    if (!io.KeyShift) view.anchor = at;
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
      // In "int foo = 1" a double-click at offset 5 selects 4 to 7.
      const std::string& text = lines.text();
      std::size_t from = at, to = at;
      while (from > 0 && is_word_byte(text[from - 1])) --from;
      while (to < text.size() && is_word_byte(text[to])) ++to;
      view.anchor = from;
      view.caret = to;
    }
  } else if (g.ActiveId == id) {
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
      // Dragging starts only past the toolkit's distance threshold, so a slight tremor does not
      // undo a double-clicked word.
      if (ImGui::IsMouseDragging(ImGuiMouseButton_Left)) view.caret = offset_under_mouse();
    } else {
      ImGui::ClearActiveID();
    }
  }
  const bool shortcut = io.ConfigMacOSXBehaviors ? (io.KeySuper && !io.KeyCtrl) : (io.KeyCtrl && !io.KeySuper);
  // While another item is active, a text field say, the shortcuts are left to it.
  if (!shortcut || !ImGui::IsWindowFocused() || (g.ActiveId != 0 && g.ActiveId != id)) return;
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_A), false)) {
    view.anchor = 0;
    view.caret = lines.text().size();
  } else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_C), false) && view.anchor != view.caret) {
    ImGui::SetClipboardText(
        lines.copy(std::min(view.anchor, view.caret), std::max(view.anchor, view.caret)).c_str());
  }
}

}  // namespace

void draw_log_view(OutputViewState& view) {
  measure(view, ImGui::GetFont());
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 pad = style.FramePadding;
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // At least the available region, so that clicks in the empty space beside or below a short text
  // count too.
  const ImVec2 size(std::max(avail.x, view.text_width + pad.x * 2 + 8),
                    std::max(avail.y, view.text_height + pad.y * 2 + ImGui::GetTextLineHeight()));
  const char* label = "##output";
  const ImGuiID id = window->GetID(label);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::ItemSize(bb, style.FramePadding.y);
  if (!ImGui::ItemAdd(bb, id)) return;
  [[maybe_unused]] ImGuiContext& g = *GImGui;
  IMGUI_TEST_ENGINE_ITEM_INFO(id, label, g.LastItemData.StatusFlags);
  const ImVec2 origin(bb.Min.x + style.FramePadding.x, bb.Min.y + style.FramePadding.y);
  const float line_height = ImGui::GetFontSize();
  select(view, id, bb, origin, line_height);

  ImDrawList* dl = window->DrawList;
  ImGui::RenderFrame(bb.Min, bb.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true, style.FrameRounding);
  const LogLines& lines = view.lines;
  const ImRect clip = window->ClipRect;
  // Partly visible rows are included: with rows 14 high and a clip from 100 to 300 below the
  // origin, rows 7 to 21 are drawn.
  const auto first = static_cast<std::size_t>(std::max(0.0f, std::floor((clip.Min.y - origin.y) / line_height)));
  const auto last = std::min(lines.line_count(),
                             static_cast<std::size_t>(std::max(0.0f, std::ceil((clip.Max.y - origin.y) / line_height))));
  const std::size_t lo = std::min(view.anchor, view.caret);
  const std::size_t hi = std::max(view.anchor, view.caret);
  const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
  const ImU32 selected_colour = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
  for (std::size_t i = first; i < last; ++i) {
    const std::string_view line = lines.line(i);
    const ImVec2 at(origin.x, origin.y + static_cast<float>(i) * line_height);
    const std::size_t start = lines.starts()[i];
    // Clips the selection to this line: for a line at 10 with 5 bytes and a selection from 12 to
    // 20, a = 2 and b = 5, and the break is included as 20 > 15. An empty line inside the
    // selection gets just the half-row mark for its break.
    if (lo < hi && lo <= start + line.size() && hi > start) {
      const std::size_t a = std::max(lo, start) - start;
      const std::size_t b = std::min(hi, start + line.size()) - start;
      const float x0 = at.x + ImGui::CalcTextSize(line.data(), line.data() + a).x;
      float x1 = at.x + ImGui::CalcTextSize(line.data(), line.data() + b).x;
      if (hi > start + line.size()) x1 += line_height * 0.5f;  // the line break is selected too
      dl->AddRectFilled(ImVec2(x0, at.y), ImVec2(x1, at.y + line_height), selected_colour);
    }
    // A very long line is cut where it leaves the view on the right, so
    // that a log of one huge line costs what shows of it.
    const std::string_view shown = line.size() > 1024 ? line.substr(0, offset_at(line, clip.Max.x - at.x) + 4) : line;
    // Comes after the highlight, so that selected empty lines still show.
    if (shown.empty()) continue;
    want_glyphs(shown, ImGui::GetFont());
    dl->AddText(ImGui::GetFont(), line_height, at, text_colour, shown.data(), shown.data() + shown.size());
  }
}

}  // namespace oak::ui
