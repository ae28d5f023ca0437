#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace oak::editor {

// Lines of `text` for the line-number column: a line ends at LF (a CR before
// it is part of the end), a final LF does not begin another line, and an
// empty text has none.
std::size_t count_lines(std::string_view text);

// `number` right-aligned in three characters; wider numbers in full.
std::string line_number_label(std::size_t number);

}  // namespace oak::editor
