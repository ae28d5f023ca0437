/*
 * Runs the app's update frame after frame without a window, feeding it input through ImGui's IO
 * and noting the widgets it draws. During a frame the test-engine hooks at the end pass boxes and
 * labels to record() and record_info(), which fill current_; when the frame ends that list becomes
 * last_, which the label lookups read. Input helpers therefore set the IO state and then call
 * frame(), and nothing can be found until one frame has run.
 */
#include "support/gui/harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "app/my_app.hpp"

namespace oak::testing {
namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;

// The native key codes of the window backend, so code that reads a key by
// its native code (letters) behaves as it does in the real window.
struct NativeKey {
  ImGuiKey key;
  int native;
};
// Fills io.KeyMap, from which press() takes its native code, so a key must be listed here before
// press() can use it.
constexpr NativeKey kKeyMap[] = {
    {ImGuiKey_Tab, 258},       {ImGuiKey_LeftArrow, 263}, {ImGuiKey_RightArrow, 262},
    {ImGuiKey_UpArrow, 265},   {ImGuiKey_DownArrow, 264}, {ImGuiKey_PageUp, 266},
    {ImGuiKey_PageDown, 267},  {ImGuiKey_Home, 268},      {ImGuiKey_End, 269},
    {ImGuiKey_Insert, 260},    {ImGuiKey_Delete, 261},    {ImGuiKey_Backspace, 259},
    {ImGuiKey_Space, 32},      {ImGuiKey_Enter, 257},     {ImGuiKey_Escape, 256},
    {ImGuiKey_KeyPadEnter, 335}, {ImGuiKey_A, 'A'},       {ImGuiKey_C, 'C'},
    {ImGuiKey_V, 'V'},         {ImGuiKey_X, 'X'},         {ImGuiKey_Y, 'Y'},
    {ImGuiKey_Z, 'Z'},
};

// One atlas for the whole test process: fonts are configured once per
// process, as in the program.
ImFontAtlas& shared_atlas() {
  static ImFontAtlas atlas;
  return atlas;
}

// Drops the part ImGui hides: "Save##2" and "Save###x" both give "Save".
std::string_view visible_label(std::string_view label) {
  const auto hashes = label.find("##");
  return hashes == std::string_view::npos ? label : label.substr(0, hashes);
}

}  // namespace

GuiHarness::GuiHarness(MyApp& app, ImVec2 display) : app_(app), gui_(std::make_shared<GuiContext>()) {
  context_ = ImGui::CreateContext(&shared_atlas());
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = display;
  io.DeltaTime = kFrameSeconds;
  io.IniFilename = nullptr;
  io.ConfigInputTextCursorBlink = false;
  for (const NativeKey& k : kKeyMap) io.KeyMap[k.key] = k.native;
  io.ClipboardUserData = this;
  io.SetClipboardTextFn = [](void* self, const char* text) { static_cast<GuiHarness*>(self)->clipboard_ = text; };
  io.GetClipboardTextFn = [](void* self) { return static_cast<GuiHarness*>(self)->clipboard_.c_str(); };
  // ImGui calls the item hooks only while this is set; TestEngine leads them back to this harness.
  context_->TestEngineHookItems = true;
  context_->TestEngine = this;
}

GuiHarness::~GuiHarness() {
  ImGui::SetCurrentContext(context_);
  ImGui::DestroyContext(context_);
}

void GuiHarness::frame() {
  ImGui::SetCurrentContext(context_);
  // A step set by frames_on_demand() holds for one frame only; then the usual 1/60 s applies
  // again.
  const float delta = next_delta_ > 0 ? next_delta_ : kFrameSeconds;
  next_delta_ = 0;
  const FrameHandle handle{[delta] {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = delta;
    if (!io.Fonts->IsBuilt()) {
      unsigned char* pixels = nullptr;
      int w = 0, h = 0;
      // Asking for the pixels builds the atlas, which ImGui needs before a frame can begin; the
      // pixels go unused, as nothing is uploaded.
      io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
  }};
  current_.clear();
  app_.update(gui_, handle);
  // Handed over only after the update, so a lookup made while drawing, from on_item_drawn say,
  // still sees the frame before.
  last_ = std::move(current_);
  current_.clear();
}

void GuiHarness::frames(int n) {
  for (int i = 0; i < n; ++i) frame();
}

bool GuiHarness::frames_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  frames(2);
  return true;
}

// Each step is the time until the next frame the app asked for: 1/60 s for an immediate request,
// else the gap to its timed one. If every frame asks for another 0.2 s later, 0.5 s give frames at
// about 0.017, 0.217 and 0.417 s; the next, at 0.617, is past the end. Requests left over from
// earlier frames are dropped first, and the first frame runs unasked if `seconds` has room for it.
int GuiHarness::frames_on_demand(double seconds, const std::function<void()>& after_frame) {
  using Clock = std::chrono::steady_clock;
  (void)gui_->take_repaint_request();
  (void)gui_->take_due_repaint(Clock::time_point::max());
  int count = 0;
  double elapsed = 0;
  double step = kFrameSeconds;
  while (elapsed + step <= seconds) {
    elapsed += step;
    next_delta_ = static_cast<float>(step);
    // Timed wishes count from the frame's start, as the window's clock
    // would if drawing took no time.
    const Clock::time_point started = Clock::now();
    frame();
    ++count;
    if (after_frame) after_frame();
    if (gui_->take_repaint_request()) {
      step = kFrameSeconds;
    } else if (const auto at = gui_->next_timed_repaint()) {
      (void)gui_->take_due_repaint(Clock::time_point::max());
      // At least 1 ms: a time already past would give a step of zero or less, which frame() takes
      // as unset and which would not move `elapsed` forward.
      step = std::max(std::chrono::duration<double>(*at - started).count(), 0.001);
    } else {
      break;
    }
  }
  return count;
}

void GuiHarness::record(ImGuiID id, const ImRect& rect) {
  // A tab tells its label before its box: the box belongs to that entry.
  if (const ImGuiID told = std::exchange(told_before_box_, 0); told == id && !current_.empty() &&
                                                               current_.back().id == id) {
    current_.back().rect = rect;
    if (context_->CurrentWindow) current_.back().window = context_->CurrentWindow->Name;
    return;
  }
  SeenItem item;
  item.id = id;
  item.rect = rect;
  if (context_->CurrentWindow) item.window = context_->CurrentWindow->Name;
  current_.push_back(std::move(item));
}

// Gives the label to the newest entry with this id. If there is none it makes one with a borrowed
// box, which the next record() replaces if it brings the same id.
void GuiHarness::record_info(ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
  if (on_item_drawn && label) on_item_drawn(label);
  for (auto it = current_.rbegin(); it != current_.rend(); ++it) {
    if (it->id == id) {
      it->label = label ? label : "";
      it->flags = flags;
      return;
    }
  }
  // Items without a registered box (plain text) take the last item's box.
  record(id, context_->LastItemData.Rect);
  current_.back().label = label ? label : "";
  current_.back().flags = flags;
  // Set after record(), which clears it on every call, so only the very next box can correct this
  // entry.
  told_before_box_ = id;
}

std::vector<SeenItem> GuiHarness::find_all(std::string_view label) const {
  std::vector<SeenItem> found;
  for (const SeenItem& item : last_)
    if (!item.label.empty() && (item.label == label || visible_label(item.label) == label))
      found.push_back(item);
  return found;
}

std::optional<SeenItem> GuiHarness::find(std::string_view label) const {
  auto all = find_all(label);
  if (all.size() != 1) {
    ADD_FAILURE() << "expected one widget labelled \"" << label << "\", found " << all.size();
    return std::nullopt;
  }
  return all.front();
}

bool GuiHarness::exists(std::string_view label) const { return !find_all(label).empty(); }

bool GuiHarness::status_shows(std::string_view text) const {
  for (const SeenItem& item : find_all(text))
    if (item.window == "status_bar") return true;
  return false;
}

std::vector<std::string> GuiHarness::windows() const {
  std::vector<std::string> names;
  for (ImGuiWindow* w : context_->Windows)
    if (w->Active && !w->Hidden) names.emplace_back(w->Name);
  return names;
}

void GuiHarness::move_mouse(ImVec2 pos) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().MousePos = pos;
  frame();
}

void GuiHarness::drag(ImVec2 from, ImVec2 to) {
  move_mouse(from);
  ImGui::GetIO().MouseDown[0] = true;
  frame();
  constexpr int kSteps = 5;
  for (int i = 1; i <= kSteps; ++i) {
    // From x 100 to 200 the pointer stops at 120, 140, 160, 180 and 200; the cast avoids an
    // integer division that would give 0 until the last step.
    const float t = static_cast<float>(i) / kSteps;
    ImGui::GetIO().MousePos = ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    frame();
  }
  ImGui::GetIO().MouseDown[0] = false;
  frame();
  frame();
}

void GuiHarness::hover(std::string_view label) {
  if (auto item = find(label)) move_mouse(item->rect.GetCenter());
}

void GuiHarness::click_at(ImVec2 pos, int button) {
  move_mouse(pos);
  ImGui::GetIO().MouseDown[button] = true;
  frame();
  ImGui::GetIO().MouseDown[button] = false;
  frame();
  frame();
}

void GuiHarness::click(std::string_view label, int button) {
  if (auto item = find(label)) click_at(item->rect.GetCenter(), button);
}

void GuiHarness::double_click(std::string_view label) {
  if (auto item = find(label)) double_click_at(item->rect.GetCenter());
}

void GuiHarness::double_click_at(ImVec2 pos) {
  move_mouse(pos);
  ImGuiIO& io = ImGui::GetIO();
  // The two presses are two frames apart, about 33 ms at the usual step, and at one spot, well
  // within ImGui's default 0.3 s for a double-click.
  for (int i = 0; i < 2; ++i) {
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
  }
  frame();
}

void GuiHarness::type(std::string_view utf8) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().AddInputCharactersUTF8(std::string(utf8).c_str());
  frame();
}

void GuiHarness::set_key(int native, bool down) { ImGui::GetIO().KeysDown[native] = down; }

// Modifiers and key go down in the same frame, so the app sees them together; the second frame
// sees all of them released, so the same key pressed again counts as a new press.
void GuiHarness::press_native(int native_key, bool ctrl, bool shift) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = ctrl;
  io.KeyShift = shift;
  set_key(native_key, true);
  frame();
  set_key(native_key, false);
  io.KeyCtrl = false;
  io.KeyShift = false;
  frame();
}

void GuiHarness::press(ImGuiKey key, bool ctrl, bool shift) {
  ImGui::SetCurrentContext(context_);
  press_native(ImGui::GetIO().KeyMap[key], ctrl, shift);
}

}  // namespace oak::testing

// The toolkit's test-engine hooks, routed to the harness that owns the context.
void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, const ImRect& bb, ImGuiID id) {
  // A context without a harness has a null TestEngine, and its items are ignored.
  if (auto* h = static_cast<oak::testing::GuiHarness*>(ctx->TestEngine)) h->record(id, bb);
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
  if (auto* h = static_cast<oak::testing::GuiHarness*>(ctx->TestEngine)) h->record_info(id, label, flags);
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
