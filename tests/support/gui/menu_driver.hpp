#pragma once

#include <string>
#include <string_view>

#include "support/gui/harness.hpp"

namespace oak::testing {

// Drives the drop-down menus of the menu bar by their titles and items.
class MenuDriver {
 public:
  explicit MenuDriver(GuiHarness& h) : h_(h) {}

  // Whether the drop-down under `title` was open in the last frame.
  bool is_open(std::string_view title) const;
  // Opens the drop-down under `title` unless it is open already.
  void open(std::string_view title);
  // Opens `title` and clicks `item` in its drop-down.
  void choose(std::string_view title, std::string_view item);
  // Closes whatever drop-down is open, as a click on empty space would.
  void close_all();

 private:
  GuiHarness& h_;
};

}  // namespace oak::testing
