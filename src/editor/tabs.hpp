#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "editor/tab.hpp"

namespace oak {

// Removes tab `c` (its text is dropped unsaved) and keeps `active_tab` on the
// same tab, or on its neighbour when the active one was closed. An index
// outside the list changes nothing.
void close_tab(std::vector<Tab>& tabs, std::optional<std::size_t>& active_tab, std::size_t c);

// The tab `step` places after (or, negative, before) the active one among
// `count`, wrapping around; the first (or last) when none is active, none
// when there are no tabs.
std::optional<std::size_t> cycled_tab(std::size_t count, std::optional<std::size_t> active, int step);

// Whether any tab holds edits not yet saved.
bool any_unsaved(const std::vector<Tab>& tabs);

}  // namespace oak
