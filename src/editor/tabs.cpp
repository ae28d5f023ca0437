/*
 * Index arithmetic on the tab list: which tab is active after a removal or a cyclic step, and
 * whether any tab is dirty.
 */
#include "editor/tabs.hpp"

#include <algorithm>

namespace oak {

void close_tab(std::vector<Tab>& tabs, std::optional<std::size_t>& active_tab, std::size_t c) {
  if (c >= tabs.size()) return;
  tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(c));
  if (!active_tab) return;
  const std::size_t n = tabs.size();
  const std::size_t a = *active_tab;
  if (a == c) {
    if (n == 0) {
      active_tab.reset();
    } else {
      // The right neighbour has moved into slot c; when the last tab went, the new last one takes
      // over.
      active_tab = c < n ? c : n - 1;
    }
  } else if (a > c) {
    active_tab = a - 1;
  }
}

std::optional<std::size_t> cycled_tab(std::size_t count, std::optional<std::size_t> active, int step) {
  if (count == 0) return std::nullopt;
  if (!active || *active >= count) return step >= 0 ? 0 : count - 1;
  const auto n = static_cast<long long>(count);
  // Adding n before the last remainder keeps a negative step in range: count 3, active 0, step -4
  // gives (0 - 1 + 3) % 3 = 2.
  const long long to = (static_cast<long long>(*active) + step % n + n) % n;
  return static_cast<std::size_t>(to);
}

bool any_unsaved(const std::vector<Tab>& tabs) {
  return std::any_of(tabs.begin(), tabs.end(), [](const Tab& tab) { return tab.dirty(); });
}

}  // namespace oak
