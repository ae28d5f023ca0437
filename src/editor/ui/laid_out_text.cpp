#include "editor/ui/laid_out_text.hpp"

#include <chrono>

#include "ui/fonts.hpp"
#include "util/text_nav.hpp"

namespace oak::editor::ui {
namespace {

constexpr float kFontSize = 14.0f;
// A large file is coloured a slice per frame, so opening it never freezes
// the window.
constexpr std::chrono::milliseconds kColouringPerFrame{8};

bool is_plain_ascii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Draws text[from, to) of one colour cell by cell: runs of plain ASCII in
// one call, every other character at its own cell so the grid holds.
void draw_piece(ImDrawList& dl, const LaidOutText& lt, std::string_view line, std::size_t& i,
                std::size_t to, int& column, ImVec2 origin, ImU32 colour) {
  const auto x_of = [&](int col) { return origin.x + static_cast<float>(col) * lt.cell_width; };
  std::size_t run = std::string_view::npos;
  int run_column = 0;
  const auto flush = [&] {
    if (run == std::string_view::npos) return;
    dl.AddText(lt.font, lt.font_size, ImVec2(x_of(run_column), origin.y), colour, line.data() + run,
               line.data() + i);
    run = std::string_view::npos;
  };
  while (i < to) {
    const auto c = static_cast<unsigned char>(line[i]);
    const bool joins_next = i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 0x80;
    if (is_plain_ascii(c) && !joins_next) {
      if (run == std::string_view::npos) {
        run = i;
        run_column = column;
      }
      ++column;
      ++i;
      continue;
    }
    flush();
    if (c == '\t') {
      column += kTabCells - column % kTabCells;
      ++i;
    } else if (c == '\n' || (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n')) {
      ++i;
    } else {
      const std::size_t end = next_cluster(line, i);
      const std::string_view cluster = line.substr(i, end - i);
      if (c >= 0x20) dl.AddText(lt.font, lt.font_size, ImVec2(x_of(column), origin.y), colour,
                                cluster.data(), cluster.data() + cluster.size());
      column += cluster_cells(cluster);
      i = end;
    }
  }
  flush();
}

}  // namespace

ImU32 opaque(hl::Rgba colour) { return IM_COL32(colour.r, colour.g, colour.b, 255); }

LaidOutText highlight_layouter(HighlightLayouter* layouter, std::string_view text,
                               std::optional<std::uint64_t> version, ImU32 plain_colour) {
  LaidOutText out;
  out.font = oak::ui::font(oak::ui::FontRole::Mono);
  if (!out.font) out.font = ImGui::GetFont();
  out.font_size = kFontSize;
  const float scale = kFontSize / out.font->FontSize;
  out.cell_width = out.font->GetCharAdvance('M') * scale;
  out.line_height = kFontSize;
  out.plain_colour = plain_colour;
  if (layouter) out.lines = &layouter->layout(text, version, kColouringPerFrame);
  return out;
}

void draw_line(ImDrawList& dl, const LaidOutText& lt, std::size_t index, std::string_view line,
               ImVec2 origin) {
  oak::ui::want_glyphs(line, lt.font);
  int column = 0;
  std::size_t i = 0;
  if (!lt.lines || index >= lt.lines->size()) {
    draw_piece(dl, lt, line, i, line.size(), column, origin, lt.plain_colour);
    return;
  }
  // A character that straddles two spans is drawn whole in the first one's
  // colour; the next span goes on after it.
  for (const hl::StyledSpan& span : (*lt.lines)[index].spans)
    draw_piece(dl, lt, line, i, std::max(i, span.end), column, origin, opaque(span.foreground));
  // A line the colouring has not reached yet.
  if (i < line.size()) draw_piece(dl, lt, line, i, line.size(), column, origin, lt.plain_colour);
}

}  // namespace oak::editor::ui
