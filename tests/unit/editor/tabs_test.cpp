#include "editor/tabs.hpp"

#include <gtest/gtest.h>

namespace oak {
namespace {

std::vector<Tab> three_tabs() { return {{"A.rs", "a"}, {"B.rs", "b"}, {"C.rs", "c"}}; }

struct CloseCase {
  std::optional<std::size_t> active_before;
  std::size_t closed;
  std::optional<std::size_t> active_after;
  std::string active_path_after;  // empty when none is active
};

TEST(CloseTab, KeepsOrMovesTheActiveTabByTheTable) {
  const CloseCase cases[] = {
      {1, 0, 0, "B.rs"},  // an earlier tab closes: the same tab stays active
      {1, 2, 1, "B.rs"},  // a later tab closes
      {1, 1, 1, "C.rs"},  // the active one closes: the one that followed it
      {2, 2, 1, "B.rs"},  // the active last one closes: the new last one
      {0, 0, 0, "B.rs"},
      {std::nullopt, 0, std::nullopt, ""},
      {std::nullopt, 2, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto tabs = three_tabs();
    auto active = c.active_before;
    close_tab(tabs, active, c.closed);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(active, c.active_after) << "closed " << c.closed;
    if (active) {
      EXPECT_EQ(tabs[*active].path, c.active_path_after);
    }
  }
}

TEST(CycledTab, StepsThroughTheTabsWrappingAround) {
  const struct {
    std::size_t count;
    std::optional<std::size_t> active;
    int step;
    std::optional<std::size_t> to;
  } cases[] = {
      {3, 0, 1, 1},   {3, 2, 1, 0},  {3, 0, -1, 2}, {3, 1, -1, 0},
      {1, 0, 1, 0},   {1, 0, -1, 0}, {3, std::nullopt, 1, 0}, {3, std::nullopt, -1, 2},
      {3, 7, 1, 0},   // an index past the end counts as none
      {0, std::nullopt, 1, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cycled_tab(c.count, c.active, c.step), c.to)
        << c.count << " tabs, active " << c.active.value_or(99) << ", step " << c.step;
}

TEST(CloseTab, ClosingTheOnlyTabLeavesNoneActive) {
  std::vector<Tab> tabs{{"main.rs", "fn main() {}"}};
  std::optional<std::size_t> active = 0;
  close_tab(tabs, active, 0);
  EXPECT_TRUE(tabs.empty());
  EXPECT_FALSE(active.has_value());
}

TEST(CloseTab, DropsTheClosedTextAndKeepsTheOrder) {
  auto tabs = three_tabs();
  std::optional<std::size_t> active = 0;
  close_tab(tabs, active, 1);
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0].text, "a");
  EXPECT_EQ(tabs[1].text, "c");
}

TEST(CloseTab, AnIndexPastTheEndChangesNothing) {
  auto tabs = three_tabs();
  std::optional<std::size_t> active = 2;
  close_tab(tabs, active, 3);
  EXPECT_EQ(tabs.size(), 3u);
  EXPECT_EQ(active, 2u);
}

}  // namespace
}  // namespace oak
