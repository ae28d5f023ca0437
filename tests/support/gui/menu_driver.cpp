#include "support/gui/menu_driver.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace oak::testing {

bool MenuDriver::is_open(std::string_view title) const {
  const auto found = h_.find_all(title);
  return found.size() == 1 && (found.front().flags & ImGuiItemStatusFlags_Opened) != 0;
}

void MenuDriver::open(std::string_view title) {
  // Before the first frames nothing has been drawn yet.
  if (h_.find_all(title).empty()) h_.frames(2);
  if (is_open(title)) return;
  h_.click(title);
  EXPECT_TRUE(is_open(title)) << "the menu \"" << title << "\" did not open";
}

void MenuDriver::choose(std::string_view title, std::string_view item) {
  open(title);
  // The item in the drop-down, though a button elsewhere may bear its label.
  std::vector<SeenItem> in_menu;
  for (const SeenItem& seen : h_.find_all(item))
    if (seen.window.starts_with("##Menu_")) in_menu.push_back(seen);
  if (in_menu.size() != 1) {
    ADD_FAILURE() << "expected one item \"" << item << "\" in the drop-down, found " << in_menu.size();
    return;
  }
  h_.click_at(in_menu.front().rect.GetCenter());
}

void MenuDriver::close_all() {
  ImGui::SetCurrentContext(h_.context());
  ImGui::ClosePopupsOverWindow(nullptr, false);
  h_.frame();
}

}  // namespace oak::testing
