#include "support/gui/menu_driver.hpp"

#include <gtest/gtest.h>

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
  h_.click(item);
}

void MenuDriver::close_all() {
  ImGui::SetCurrentContext(h_.context());
  ImGui::ClosePopupsOverWindow(nullptr, false);
  h_.frame();
}

}  // namespace oak::testing
