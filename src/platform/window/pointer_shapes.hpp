#pragma once

#include <imgui.h>

#include <array>

struct GLFWwindow;
struct GLFWcursor;

namespace oak {

// Gives the window the pointer shape the frame just asked for. The
// toolkit's backend would apply it only at the start of the next frame,
// which, with frames drawn on demand, may be half a second later.
class PointerShapes {
 public:
  explicit PointerShapes(GLFWwindow* window);
  ~PointerShapes();
  PointerShapes(const PointerShapes&) = delete;
  PointerShapes& operator=(const PointerShapes&) = delete;

  void apply(ImGuiMouseCursor shape);

 private:
  GLFWwindow* window_;
  std::array<GLFWcursor*, ImGuiMouseCursor_COUNT> cursors_{};
  ImGuiMouseCursor shown_ = ImGuiMouseCursor_COUNT;
};

}  // namespace oak
