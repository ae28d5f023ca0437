// The floor OAKBENCH is measured against: an empty window on the same
// stack (GLFW, OpenGL 3 and Dear ImGui from the same sources), drawing only
// on input, with the toolkit's default font. With --panels it lays out the
// same five panels as OAKBENCH, with a focused text field in the centre to
// type into.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <cstring>
#include <string>

#include "platform/window/frame_log.hpp"

namespace {

// Leaves the window open for the caller to fill, so every call must be paired with ImGui::End.
// Position and size are set on each call, which lets the layout follow a resized window.
void panel(const char* name, ImVec2 pos, ImVec2 size, int flags = 0) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::Begin(name, nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoCollapse | flags);
}

void draw_panels(std::string& field, bool& focus_field) {
  const ImVec2 d = ImGui::GetIO().DisplaySize;
  // The height of one menu bar: a line of text plus padding above and below. With the default
  // 13-pixel font and padding of 3 this gives 19.
  const float top = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2;
  const float left = 200, right = 240, bottom = 220;
  panel("top", ImVec2(0, 0), ImVec2(d.x, top), ImGuiWindowFlags_MenuBar);
  if (ImGui::BeginMenuBar()) {
    for (const char* m : {"File", "Edit", "View", "Run", "Help"})
      if (ImGui::BeginMenu(m)) ImGui::EndMenu();
    ImGui::EndMenuBar();
  }
  ImGui::End();
  // The centre and bottom panels share this width. At 1280 by 800 it is 840, and the centre is 800
  // - 19 - 220 = 561 high.
  const float middle = d.x - left - right;
  panel("left", ImVec2(0, top), ImVec2(left, d.y - top));
  for (int i = 0; i < 20; ++i) ImGui::Text("entry %d", i);
  ImGui::End();
  panel("right", ImVec2(d.x - right, top), ImVec2(right, d.y - top));
  ImGui::TextUnformatted("Settings");
  ImGui::End();
  panel("centre", ImVec2(left, top), ImVec2(middle, d.y - top - bottom));
  // Focus goes to the next widget submitted, which is the text field. The flag lives in the caller
  // and is cleared here, so focus is requested once and not on every frame.
  if (focus_field) {
    ImGui::SetKeyboardFocusHere();
    focus_field = false;
  }
  char buffer[4096];
  // strncpy adds no terminator when the text fills the space, hence the explicit zero after it.
  // The field therefore holds at most 4095 bytes.
  std::strncpy(buffer, field.c_str(), sizeof buffer - 1);
  buffer[sizeof buffer - 1] = 0;
  ImGui::SetNextItemWidth(-1);
  // The buffer is rebuilt from the string on every frame, so an edit lasts only because it is
  // copied back here.
  if (ImGui::InputText("##field", buffer, sizeof buffer)) field = buffer;
  ImGui::End();
  panel("bottom", ImVec2(left, d.y - bottom), ImVec2(middle, bottom));
  ImGui::TextUnformatted("Output");
  ImGui::End();
}

}  // namespace

int main(int argc, char** argv) {
  const bool panels = argc > 1 && std::strcmp(argv[1], "--panels") == 0;
  if (!glfwInit()) return 1;
  // A 3.2 core context goes with the "#version 150" shaders requested below; the two have to
  // change together.
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  GLFWwindow* window = glfwCreateWindow(1280, 800, "empty window", nullptr, nullptr);
  if (!window) return 1;
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  ImGui::CreateContext();
  // Keeps the toolkit from loading or saving a layout file, so one run cannot affect the next.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 150");

  oak::FrameLog frame_log;
  std::string field;
  bool focus_field = true;
  // Starting above zero draws the window before any input arrives. Later, each wake-up grants
  // three frames, since the toolkit can need more than one to settle after an event.
  int frames_due = 3;
  while (!glfwWindowShouldClose(window)) {
    if (frames_due <= 0) {
      glfwWaitEvents();
      frames_due = 3;
      // Goes back to the loop condition, so a close request that ended the wait exits without
      // drawing again.
      continue;
    }
    --frames_due;
    frame_log.begin_frame();
    glfwPollEvents();
    // Both backends go before ImGui::NewFrame, which consumes the display size, time and input
    // they supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    if (panels) draw_panels(field, focus_field);
    ImGui::Render();
    int w = 0, h = 0;
    // The viewport needs pixels, which can differ from window units on high-density displays.
    glfwGetFramebufferSize(window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
    frame_log.end_frame(true);
  }
  // Teardown runs in reverse order of setup, while the GL context that the renderer must free its
  // objects in still exists.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}
