#include "platform/window/glfw_window.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <string>

#include "app/my_app.hpp"

namespace oak {
namespace {

// After an input event the toolkit needs a couple of frames to settle
// (hover states, popups opening), so each event buys a few frames.
constexpr int kFramesPerEvent = 3;

struct LoopState {
  int frames_due = kFramesPerEvent;
};

LoopState& loop_state(GLFWwindow* window) { return *static_cast<LoopState*>(glfwGetWindowUserPointer(window)); }

void note_event(GLFWwindow* window) { loop_state(window).frames_due = kFramesPerEvent; }

// Installed before the toolkit's backend, which chains to them.
void install_event_taps(GLFWwindow* window) {
  glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { note_event(w); });
  glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { note_event(w); });
  glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { note_event(w); });
  glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int, int, int) { note_event(w); });
  glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { note_event(w); });
  glfwSetKeyCallback(window, [](GLFWwindow* w, int, int, int, int) { note_event(w); });
  glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int) { note_event(w); });
  glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { note_event(w); });
  glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { note_event(w); });
}

std::string glfw_error_text() {
  const char* description = nullptr;
  glfwGetError(&description);
  return description ? description : "unknown GLFW error";
}

}  // namespace

Status run_native_window(const char* title, MyApp& app, const GuiContextHandle& ctx) {
  if (!glfwInit()) return Error{"could not initialise the windowing system: " + glfw_error_text()};

  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  GLFWwindow* window = glfwCreateWindow(1280, 800, title, nullptr, nullptr);
  if (!window) {
    Error error{"could not create the window: " + glfw_error_text()};
    glfwTerminate();
    return error;
  }
  LoopState state;
  glfwSetWindowUserPointer(window, &state);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is kept across runs
  install_event_taps(window);
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 150");

  ctx->set_waker([] { glfwPostEmptyEvent(); });
  const FrameHandle frame{[] {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
  }};

  while (!glfwWindowShouldClose(window)) {
    if (state.frames_due <= 0 && !ctx->take_repaint_request()) {
      glfwWaitEvents();
      if (ctx->take_repaint_request()) state.frames_due = std::max(state.frames_due, 1);
      continue;
    }
    glfwPollEvents();
    --state.frames_due;
    app.update(ctx, frame);

    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
  }

  ctx->set_waker(nullptr);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return Ok{};
}

}  // namespace oak
