/*
 * Runs the application's native window: GLFW supplies the window and its events, Dear ImGui builds
 * the frames and OpenGL draws them. Event callbacks store keys, text and buttons in a queue and
 * grant a few frames through LoopState, reached by the window's user pointer. The loop sleeps
 * while no frame is due; otherwise it polls events, feeds one share of the queue, updates the
 * application and renders if the picture changed. The user pointer must be set before the
 * callbacks are installed, and shutdown runs in the reverse order of setup.
 */
#include "platform/window/glfw_window.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/my_app.hpp"
#include "app/ui/remembered_window.hpp"
#include "platform/input_queue.hpp"
#include "platform/window/frame_log.hpp"
#include "platform/window/pointer_shapes.hpp"
#include "ui/frame_digest.hpp"

namespace oak {
namespace {

// After an input event the toolkit needs a couple of frames to settle
// (hover states, popups opening), so each event buys a few frames.
constexpr int kFramesPerEvent = 3;

struct LoopState {
  int frames_due = kFramesPerEvent;
  platform::InputQueue input;
  // Whether the next frame must reach the screen even if it looks like the
  // last one: the window's contents were lost, resized or re-textured.
  bool must_present = true;
  // Digest of the last frame rendered to the screen; while it is empty it compares unequal to
  // whatever digest comes next.
  std::optional<std::uint64_t> presented;
};

LoopState& loop_state(GLFWwindow* window) { return *static_cast<LoopState*>(glfwGetWindowUserPointer(window)); }

// Sets the count rather than adding to it, so a burst of events still leaves three frames, not
// three for each.
void note_event(GLFWwindow* window) { loop_state(window).frames_due = kFramesPerEvent; }

bool is_editing_key(int key, int mods) {
  // Ctrl or Super makes a shortcut of whatever key goes with it; Shift and Alt alone do not count.
  if (mods & (GLFW_MOD_CONTROL | GLFW_MOD_SUPER)) return true;
  switch (key) {
    case GLFW_KEY_BACKSPACE: case GLFW_KEY_DELETE: case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER:
    case GLFW_KEY_TAB: case GLFW_KEY_ESCAPE: case GLFW_KEY_INSERT:
    case GLFW_KEY_LEFT: case GLFW_KEY_RIGHT: case GLFW_KEY_UP: case GLFW_KEY_DOWN:
    case GLFW_KEY_HOME: case GLFW_KEY_END: case GLFW_KEY_PAGE_UP: case GLFW_KEY_PAGE_DOWN:
      return true;
    default:
      return false;
  }
}

void queue(GLFWwindow* window, const platform::InputEvent& event) {
  loop_state(window).input.push(event);
  note_event(window);
}

// Keys, text and mouse buttons go through the input queue; everything else
// reaches the toolkit's backend, which polls the pointer itself, at once.
void install_event_taps(GLFWwindow* window) {
  using platform::InputEvent;
  glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int focused) {
    ImGui_ImplGlfw_WindowFocusCallback(w, focused);
    note_event(w);
  });
  glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int entered) {
    ImGui_ImplGlfw_CursorEnterCallback(w, entered);
    note_event(w);
  });
  glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { note_event(w); });
  glfwSetScrollCallback(window, [](GLFWwindow* w, double x, double y) {
    ImGui_ImplGlfw_ScrollCallback(w, x, y);
    note_event(w);
  });
  glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { note_event(w); });
  glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int, int) {
    // The old contents no longer fit the new size, so an unchanged digest must not skip the
    // rendering.
    loop_state(w).must_present = true;
    note_event(w);
  });
  glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) {
    loop_state(w).must_present = true;
    note_event(w);
  });
  glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int mods) {
    const auto act = action == GLFW_RELEASE ? InputEvent::Action::release : InputEvent::Action::press;
    queue(w, {InputEvent::Kind::mouse_button, act, button, 0, mods, false});
  });
  glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
    // The toolkit times key repeats itself.
    if (action == GLFW_REPEAT) return note_event(w);
    const auto act = action == GLFW_RELEASE ? InputEvent::Action::release : InputEvent::Action::press;
    queue(w, {InputEvent::Kind::key, act, key, scancode, mods, is_editing_key(key, mods)});
  });
  glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int c) {
    // The character's code point travels in the code field; text has no release, so it is queued
    // as a press.
    queue(w, {InputEvent::Kind::text, InputEvent::Action::press, static_cast<int>(c), 0, 0, false});
  });
}

// Gives the toolkit this frame's share of the queued input.
void feed_frame_input(GLFWwindow* window, LoopState& state) {
  using Kind = platform::InputEvent::Kind;
  for (const platform::InputEvent& e : state.input.take_frame()) {
    const int action = e.action == platform::InputEvent::Action::release ? GLFW_RELEASE : GLFW_PRESS;
    switch (e.kind) {
      case Kind::key: ImGui_ImplGlfw_KeyCallback(window, e.code, e.scancode, action, e.mods); break;
      case Kind::text: ImGui_ImplGlfw_CharCallback(window, static_cast<unsigned int>(e.code)); break;
      case Kind::mouse_button: ImGui_ImplGlfw_MouseButtonCallback(window, e.code, action, e.mods); break;
    }
  }
  // Input left for later needs another frame: with frames_due at 0 it becomes 1, and the loop does
  // not go to sleep on a filled queue.
  if (!state.input.empty()) state.frames_due = std::max(state.frames_due, 1);
}

bool on_a_monitor(const session::WindowState::Geometry& g) {
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0, w = 0, h = 0;
    // The corner must also lie 40 units inside the right and bottom edges: on a work area from 0
    // to 1920, x may be at most 1879.
    glfwGetMonitorWorkarea(monitors[i], &x, &y, &w, &h);
    // Its top left corner, where the title bar is, on this screen.
    if (g.x >= x && g.y >= y && g.x < x + w - 40 && g.y < y + h - 40) return true;
  }
  return false;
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
  const auto& remembered = app.window_memory.restored().window;
  GLFWwindow* window = glfwCreateWindow(remembered ? remembered->width : 1280, remembered ? remembered->height : 800,
                                        title, nullptr, nullptr);
  if (!window) {
    // The text is copied before glfwTerminate, which makes GLFW's own string invalid.
    Error error{"could not create the window: " + glfw_error_text()};
    glfwTerminate();
    return error;
  }
  // Put back where it was only while that place is on a screen.
  if (remembered && on_a_monitor(*remembered)) glfwSetWindowPos(window, remembered->x, remembered->y);
  LoopState state;
  std::string shown_title = title;
  glfwSetWindowUserPointer(window, &state);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is kept across runs
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // PointerShapes applies it without delay
  // false keeps the backend from installing its callbacks; install_event_taps sets them instead
  // and forwards to the backend.
  ImGui_ImplGlfw_InitForOpenGL(window, false);
  install_event_taps(window);
  ImGui_ImplOpenGL3_Init("#version 150");

  // glfwPostEmptyEvent may be called from another thread and ends the wait in the loop below.
  ctx->set_waker([] { glfwPostEmptyEvent(); });
  FrameHandle frame;
  frame.begin_backend_frame = [] {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
  };
  frame.window_geometry = [window] {
    WindowGeometry g;
    glfwGetWindowSize(window, &g.width, &g.height);
    glfwGetWindowPos(window, &g.x, &g.y);
    return g;
  };
  frame.reload_font_texture = [&state] {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    // New glyph pixels need not change the draw data, so the digest alone could miss them.
    state.must_present = true;
  };
  PointerShapes pointer(window);

  FrameLog frame_log;
  for (;;) {
    if (glfwWindowShouldClose(window)) {
      if (app.may_close_window()) break;
      // Unsaved edits: the next frames ask what to do with them.
      glfwSetWindowShouldClose(window, GLFW_FALSE);
      state.frames_due = std::max(state.frames_due, 2);
    }
    if (app.window_close_confirmed()) break;
    const auto now = std::chrono::steady_clock::now();
    // The take calls are reached only with no frame due. If one of them says yes, the frame runs
    // at once and frames_due can drop to -1, which is why the tests use <= 0 and max.
    if (state.frames_due <= 0 && !ctx->take_repaint_request() && !ctx->take_due_repaint(now)) {
      if (const auto at = ctx->next_timed_repaint())
        glfwWaitEventsTimeout(std::max(0.0, std::chrono::duration<double>(*at - now).count()));
      else
        glfwWaitEvents();
      if (ctx->take_repaint_request() || ctx->take_due_repaint(std::chrono::steady_clock::now()))
        state.frames_due = std::max(state.frames_due, 1);
      continue;
    }
    frame_log.begin_frame();
    glfwPollEvents();
    // Lowered after polling, so an event just polled sets 3 and leaves 2 for the frames after this
    // one.
    --state.frames_due;
    feed_frame_input(window, state);
    app.update(ctx, frame);
    pointer.apply(ImGui::GetMouseCursor());

    // Rendering is most of a frame's cost; a frame that would put the same
    // pixels on screen again is not rendered.
    const std::uint64_t digest = ui::frame_digest(*ImGui::GetDrawData());
    const bool present = state.must_present || state.presented != digest;
    if (present) {
      int width = 0, height = 0;
      // Framebuffer pixels can outnumber window units on a dense display, so the window size would
      // not do for the viewport.
      glfwGetFramebufferSize(window, &width, &height);
      glViewport(0, 0, width, height);
      glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
      glfwSwapBuffers(window);
      state.presented = digest;
      state.must_present = false;
    }
    frame_log.end_frame(present);

    if (std::string wanted = app.window_title(title); wanted != shown_title) {
      glfwSetWindowTitle(window, wanted.c_str());
      shown_title = std::move(wanted);
    }
  }

  ui::save_window_state(app);
  // Cleared before GLFW ends, so that a late repaint request does not post to a library that has
  // shut down.
  ctx->set_waker(nullptr);
  // The renderer frees its OpenGL objects, so it goes while the window and its context still
  // exist.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return Ok{};
}

}  // namespace oak
