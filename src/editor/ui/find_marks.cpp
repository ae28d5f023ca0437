/*
 * Fills the background of the find matches that touch the visible lines, with a separate colour
 * for the selected one.
 */
#include "editor/ui/find_marks.hpp"

#include <algorithm>

#include "editor/tab_editor.hpp"
#include "editor/ui/laid_out_text.hpp"
#include "editor/ui/range_fill.hpp"

namespace oak::editor::ui {

void draw_find_marks(ImDrawList& dl, TabEditor& editor, const LaidOutText& lt, ImVec2 origin,
                     std::size_t first, std::size_t last) {
  const EditorModel& model = editor.model;
  // Typing may have changed the text since the find bar searched it in this frame.
  editor.find_matches.refresh_text(model.text(), model.version());
  const std::vector<Match>& matches = editor.find_matches.matches();
  if (matches.empty() || first >= last) return;
  const LineIndex& lines = model.lines();
  const std::size_t from = lines.line_start(first);
  const std::size_t to = last < lines.line_count() ? lines.line_start(last) : model.text().size();
  const Selection sel = model.selection();
  // The binary search relies on matches in text order. With from at 100, a match ending at 100 is
  // skipped and one ending at 101 is kept.
  auto it = std::partition_point(matches.begin(), matches.end(), [&](const Match& m) { return m.end() <= from; });
  for (; it != matches.end() && it->offset < to; ++it) {
    const bool current = it->offset == sel.lo() && it->end() == sel.hi();
    fill_text_range(dl, model, lt, origin, first, last, it->offset, it->end(), current ? kCurrentFindMarkColour : kFindMarkColour);
  }
}

}  // namespace oak::editor::ui
