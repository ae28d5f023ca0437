#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/highlight_layouter.hpp"

namespace oak::editor::ui {

// A buffer ready to draw: its coloured lines in the 14-pixel monospace font,
// every character on a grid of cells (wide characters take two).
struct LaidOutText {
  ImFont* font = nullptr;
  float font_size = 14.0f;
  float cell_width = 7.0f;
  float line_height = 14.0f;
  // The coloured lines; null when the buffer is not coloured (no grammar).
  const std::vector<HighlightLayouter::Line>* lines = nullptr;
  ImU32 plain_colour = IM_COL32_WHITE;  // for text without colouring
};

// Lays out `text` with `layouter` (when there is one); `version` lets an
// unchanged buffer skip all work. Colouring a large file is spread over
// frames, a few milliseconds each; lines not coloured yet show plain.
LaidOutText highlight_layouter(HighlightLayouter* layouter, std::string_view text,
                               std::optional<std::uint64_t> version, ImU32 plain_colour);

// Draws one line (`line` is its text, ending included) at `origin`, the
// top-left corner of its first cell.
void draw_line(ImDrawList& draw_list, const LaidOutText& laid_out, std::size_t index,
               std::string_view line, ImVec2 origin);

// The opaque colour of a highlighter foreground; its alpha is ignored.
ImU32 opaque(hl::Rgba colour);

}  // namespace oak::editor::ui
