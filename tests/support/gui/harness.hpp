#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/gui_context.hpp"

namespace oak {
class MyApp;
}

namespace oak::testing {

// One widget as the toolkit's test hooks saw it in the last frame.
struct SeenItem {
  ImGuiID id = 0;
  std::string label;   // the label as drawn, "##" suffix included
  std::string window;  // name of the window it was drawn in
  ImRect rect;
  ImGuiItemStatusFlags flags = 0;
};

// Drives the real MyApp::update in an ImGui context without a window:
// simulated mouse, keys and text, widgets found by label.
class GuiHarness {
 public:
  explicit GuiHarness(MyApp& app, ImVec2 display = ImVec2(1280, 800));
  ~GuiHarness();
  GuiHarness(const GuiHarness&) = delete;
  GuiHarness& operator=(const GuiHarness&) = delete;

  // Runs one frame (or n) of the real update.
  void frame();
  void frames(int n);
  // Runs the frames the window would draw in `seconds` with no input: one
  // whenever the app asks for a repaint now or at a time it named, none
  // otherwise; the toolkit's clock moves as the wall clock would. Calls
  // `after_frame` after each and returns how many ran.
  int frames_on_demand(double seconds, const std::function<void()>& after_frame = {});
  // Runs frames until `done` holds (giving workers and the file watch time
  // between them), then two more so its effect shows; false when it still
  // does not hold after 20 s.
  bool frames_until(const std::function<bool()>& done);

  // Widgets seen in the last frame whose label (with any "##..." part
  // removed) equals `label`. find() fails the test when there is not
  // exactly one.
  std::vector<SeenItem> find_all(std::string_view label) const;
  std::optional<SeenItem> find(std::string_view label) const;
  bool exists(std::string_view label) const;
  // Whether the status bar along the window's bottom edge shows `text` as
  // its status line.
  bool status_shows(std::string_view text) const;
  // Names of the windows drawn in the last frame.
  std::vector<std::string> windows() const;

  // Mouse: moves over the widget's centre, presses and releases over two
  // frames, then runs one more frame so its action shows.
  void click(std::string_view label, int button = 0);
  void right_click(std::string_view label) { click(label, 1); }
  void double_click(std::string_view label);
  void double_click_at(ImVec2 pos);
  void click_at(ImVec2 pos, int button = 0);
  void move_mouse(ImVec2 pos);
  // Presses the left button at `from`, moves to `to` over a few frames and
  // releases it there.
  void drag(ImVec2 from, ImVec2 to);
  void hover(std::string_view label);

  // Keyboard: text arrives as characters, keys by the toolkit's key names.
  void type(std::string_view utf8);
  void press(ImGuiKey key, bool ctrl = false, bool shift = false);
  // A key given by its native code (letters: the upper-case ASCII code).
  void press_native(int native_key, bool ctrl = false, bool shift = false);

  const GuiContextHandle& gui() const { return gui_; }
  ImGuiContext* context() const { return context_; }
  MyApp& app() { return app_; }
  // The text the harness's clipboard holds.
  std::string& clipboard() { return clipboard_; }

  // Called while a frame draws, as each labelled widget is added: lets a
  // test act at a point inside the frame (say, while a dialog is drawn).
  std::function<void(std::string_view label)> on_item_drawn;

  // Called by the test-engine hooks.
  void record(ImGuiID id, const ImRect& rect);
  void record_info(ImGuiID id, const char* label, ImGuiItemStatusFlags flags);

 private:
  void set_key(int native, bool down);

  MyApp& app_;
  GuiContextHandle gui_;
  ImGuiContext* context_ = nullptr;
  std::vector<SeenItem> current_, last_;
  ImGuiID told_before_box_ = 0;  // an item labelled before its box was seen
  std::string clipboard_;
  double time_ = 0.0;
  float next_delta_ = 0.0f;  // the next frame's time step, when not the usual
};

}  // namespace oak::testing
