#pragma once

#include <cstddef>

#include "util/log_cell.hpp"
#include "util/log_lines.hpp"

namespace oak {

// What the output view keeps between frames: its copy of the log, taken in
// by appends, the width of the lines measured so far, and the selection.
struct OutputViewState {
  LogCell::Mark seen;
  LogLines lines;
  std::size_t measured_lines = 0;  // lines counted in text_width
  const void* measured_font = nullptr;
  float measured_size = 0;
  float text_width = 0;
  float text_height = 0;
  // The selection as byte offsets into the text; empty when equal.
  std::size_t anchor = 0;
  std::size_t caret = 0;
};

// Takes in what `log` gained since the view last looked; true when it changed.
bool take_in(OutputViewState& view, const LogCell& log);

}  // namespace oak
