/*
 * Keeps a view's log copy current through two callbacks, one replacing the text, one appending.
 */
#include "util/output_view.hpp"

#include <string_view>

namespace oak {

bool take_in(OutputViewState& view, const LogCell& log) {
  return log.read_since(
      view.seen,
      [&](std::string_view text) {
        view.lines.assign(text);
        // Old widths and offsets belong to replaced text.
        view.measured_lines = 0;
        view.text_width = 0;
        view.anchor = view.caret = 0;
      },
      [&](std::string_view bytes) { view.lines.append(bytes); });
}

}  // namespace oak
