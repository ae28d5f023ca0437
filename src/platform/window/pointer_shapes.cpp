/*
 * Creates a fixed set of GLFW cursors once and switches the window between them, calling GLFW only
 * when the requested shape differs from the last one applied.
 */
#include "platform/window/pointer_shapes.hpp"

#include <GLFW/glfw3.h>

namespace oak {

PointerShapes::PointerShapes(GLFWwindow* window) : window_(window) {
  cursors_[ImGuiMouseCursor_Arrow] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
  cursors_[ImGuiMouseCursor_TextInput] = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
  cursors_[ImGuiMouseCursor_ResizeNS] = glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR);
  cursors_[ImGuiMouseCursor_ResizeEW] = glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR);
  cursors_[ImGuiMouseCursor_Hand] = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
  // The diagonal and "not allowed" shapes need a newer GLFW; they fall back
  // to the arrow.
}

PointerShapes::~PointerShapes() {
  for (GLFWcursor* cursor : cursors_)
    if (cursor) glfwDestroyCursor(cursor);
}

void PointerShapes::apply(ImGuiMouseCursor shape) {
  // `shown_` starts at ImGuiMouseCursor_COUNT, so the first request gets through even for the
  // arrow.
  if (shape == shown_) return;
  shown_ = shape;
  if (shape == ImGuiMouseCursor_None) {
    glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    return;
  }
  glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
  // Shapes without a cursor, and ones out of range, get the arrow; if that is null too, GLFW shows
  // its default arrow.
  GLFWcursor* cursor = shape >= 0 && shape < ImGuiMouseCursor_COUNT ? cursors_[shape] : nullptr;
  glfwSetCursor(window_, cursor ? cursor : cursors_[ImGuiMouseCursor_Arrow]);
}

}  // namespace oak
