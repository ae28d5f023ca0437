/*
 * Paints a byte range as one rectangle per visible line: the range is cut to the lines in view,
 * each line's share becomes grid columns, and those become pixels.
 */
#include "editor/ui/range_fill.hpp"

#include <algorithm>

#include "editor/editor_model.hpp"
#include "editor/ui/laid_out_text.hpp"

namespace oak::editor::ui {

void fill_text_range(ImDrawList& dl, const EditorModel& model, const LaidOutText& lt, ImVec2 origin,
                     std::size_t first, std::size_t last, std::size_t lo, std::size_t hi, ImU32 colour) {
  if (lo >= hi) return;
  const LineIndex& lines = model.lines();
  const std::size_t from = std::max(first, lines.line_of(lo));
  const std::size_t to = std::min(last, lines.line_of(hi) + 1);
  for (std::size_t l = from; l < to; ++l) {
    const std::size_t start = lines.line_start(l);
    const std::size_t end = lines.line_end(model.text(), l);
    const int c0 = lo > start ? model.column_at(lo) : 0;
    // On a line of 5 narrow characters, a range running past the end fills up to column 6. If hi
    // is a line's first byte, both columns are 0 and the rectangle has no width.
    const int c1 = hi > end ? model.column_at(end) + 1 : model.column_at(hi);
    const float y = origin.y + static_cast<float>(l) * lt.line_height;
    dl.AddRectFilled(ImVec2(origin.x + static_cast<float>(c0) * lt.cell_width, y),
                     ImVec2(origin.x + static_cast<float>(c1) * lt.cell_width, y + lt.line_height),
                     colour);
  }
}

}  // namespace oak::editor::ui
