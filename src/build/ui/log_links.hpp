#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "build/problem_actions.hpp"

namespace oak::ui {

// Makes "file:line:col" places in the log clickable: the one under the
// pointer is underlined, and a click (not the end of a drag that selects
// text) opens it in the editor. `text_origin` is where the log's first
// character is drawn; `line_starts` index `log` by line.
void log_links(const build::OpenTarget& open, std::string_view log, const std::vector<std::size_t>& line_starts, ImVec2 text_origin,
               float line_height);

}  // namespace oak::ui
