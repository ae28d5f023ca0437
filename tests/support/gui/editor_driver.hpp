#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <string>

#include "support/gui/harness.hpp"

namespace oak::testing {

// Points the mouse at text in the code editor by line and column (cells).
class EditorDriver {
 public:
  explicit EditorDriver(GuiHarness& h) : h_(h) {}

  // The centre of the boundary before (line, column): where a click puts
  // the caret there.
  ImVec2 at(std::size_t line, int column) const;
  // The box of the cells [column0, column1) of `line`.
  ImRect cells(std::size_t line, int column0, int column1) const;
  void click(std::size_t line, int column, bool shift = false);
  void double_click(std::size_t line, int column);
  void drag(std::size_t line0, int column0, std::size_t line1, int column1);

  // The editor's scroll area as the toolkit keeps it.
  ImGuiWindow* scroll_window() const;

 private:
  GuiHarness& h_;
};

}  // namespace oak::testing
