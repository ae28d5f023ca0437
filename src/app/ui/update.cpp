#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <utility>

#include "app/my_app.hpp"
#include "app/ui/bottom_panel.hpp"
#include "app/ui/central_panel.hpp"
#include "app/ui/menu_bar.hpp"
#include "app/ui/panel_layout.hpp"
#include "app/ui/remembered_window.hpp"
#include "app/ui/status_bar.hpp"
#include "build/problems.hpp"
#include "editor/disk_sync.hpp"
#include "editor/tab_editor.hpp"
#include "tooling/gpio_generator.hpp"
#include "tooling/ui/gpio_dialog.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"
#include "ui/visuals.hpp"
#include "util/blink.hpp"
#include "workspace/ui/file_op_dialog.hpp"
#include "workspace/ui/project_panel.hpp"
#include "workspace/ui/restore_offer.hpp"

namespace oak {
namespace {

constexpr float kLeftDefaultWidth = 200.0f;
constexpr float kRightDefaultWidth = 240.0f;
constexpr float kBottomDefaultHeight = 220.0f;
// Small enough for an 800×600 window with every panel shown, large enough
// that none of them clips its buttons.
constexpr ui::PanelLimits kLimits{
    .min_side = 140.0f, .min_bottom = 90.0f, .min_central_width = 330.0f, .min_central_height = 360.0f};

// The focused prompt's pointer: an I-beam for the first half of each
// second, an arrow for the second.
constexpr BlinkRhythm kPointerBlink{1.0, 0.5};
// The toolkit's own caret blink in its text fields.
constexpr BlinkRhythm kTextFieldCaret{1.2, 0.8};

void pointer_blink(const GuiContextHandle& ctx) {
  const double now = ImGui::GetTime();
  ImGui::SetMouseCursor(blink_on(kPointerBlink, now) ? ImGuiMouseCursor_TextInput : ImGuiMouseCursor_Arrow);
  ctx->request_repaint_in(seconds_to_next_change(kPointerBlink, now));
}

// An active text field advances its caret's clock only in frames that are
// drawn; between them the window sleeps until the caret's next change.
void wake_for_text_field_caret(const GuiContextHandle& ctx) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!g.IO.ConfigInputTextCursorBlink || g.ActiveId == 0 || g.InputTextState.ID != g.ActiveId) return;
  ctx->request_repaint_in(seconds_to_next_change(kTextFieldCaret, g.InputTextState.CursorAnim));
}

// A question's dimmed background fades in over a few frames; the window
// would otherwise stop part way, until the next input.
void wake_for_modal_fade(const GuiContextHandle& ctx) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (ImGui::GetTopMostPopupModal() != nullptr && g.DimBgRatio < 1.0f) ctx->request_repaint();
}

// The disk watches ask `ctx` for a frame when they see a change; installed
// once per GUI context.
void wake_on_disk_change(MyApp& app, const GuiContextHandle& ctx) {
  if (app.disk_waker.lock() == ctx) return;
  app.disk_waker = ctx;
  auto wake = [weak = std::weak_ptr<GuiContext>(ctx)] {
    if (const auto gui = weak.lock()) gui->request_repaint();
  };
  app.tree_cache.set_on_change(wake);
  app.file_watch.set_on_change(wake);
}

// A tab's text changes only through its editor (whose version counts every
// change) or as a whole, which changes its size or comes with a save.
std::function<std::uint64_t(const Tab&)> change_mark(const MyApp& app) {
  return [&app](const Tab& tab) -> std::uint64_t {
    const editor::TabEditor* ed = app.documents.editors.find(tab);
    return (ed ? ed->model.version() : 0) * 0x9E3779B97F4A7C15ull ^ tab.text.size();
  };
}

void back_up_unsaved_edits(MyApp& app, const GuiContextHandle& ctx) {
  if (const auto due = app.hot_exit.tick(app.documents.open_tabs, change_mark(app), std::chrono::steady_clock::now()))
    ctx->request_repaint_at(*due);
  if (auto failure = app.hot_exit.take_failure()) app.status.set(*failure);
}

// The open tabs to their servers, and what the servers found to Problems.
void sync_language_servers(MyApp& app, const GuiContextHandle& ctx) {
  app.language_servers.set_wake(ctx);
  app.language_servers.sync(app.documents.open_tabs, app.open_folders.get(), change_mark(app));
  const std::uint64_t generation = app.language_servers.diagnostics_generation();
  if (app.build.problems.live_from() == generation) return;
  std::vector<build::Problems::LiveFile> live;
  for (const auto& [path, file] : app.language_servers.diagnostics())
    live.push_back({path, file->items, file->text});
  app.build.problems.set_live(std::move(live), generation);
}

}  // namespace

void MyApp::update(const GuiContextHandle& ctx, const FrameHandle& frame) {
  // The atlas may only change outside the toolkit's frame: it is built
  // before the first one, and again when the last one drew characters it
  // lacked. (Contexts that share one atlas build it once.)
  ImGuiIO& io = ImGui::GetIO();
  io.UserData = &glyph_wishes;
  const bool built = io.Fonts->IsBuilt();
  if (glyph_wishes.take_fresh() || !built) {
    ui::configure_fonts(io, glyph_wishes.all(), settings.cache_directory);
    if (built && frame.reload_font_texture) frame.reload_font_texture();
  }
  if (frame.begin_backend_frame) frame.begin_backend_frame();
  ui::release_font_pixels(io);
  ImGui::NewFrame();
  ui::register_bottom_views(*this);
  if (window_memory.first_frame()) ui::restore_panels(*this);
  wake_on_disk_change(*this, ctx);
  jobs.set_repaint(ctx);
  // Results land first (generated code in its tabs among them), so that a
  // job's write is not taken for a change made by another program.
  gui_queue.run();
  editor::sync_tabs_with_disk(documents.open_tabs, file_watch, settings.max_open_bytes, status);
  back_up_unsaved_edits(*this, ctx);
  sync_language_servers(*this, ctx);

  ui::install_visuals(dark_theme);
  if (prompt_focused) pointer_blink(ctx);

  const ImVec2 display = ImGui::GetIO().DisplaySize;
  float& left_width = ui::remembered_size("file_tree", kLeftDefaultWidth);
  float& right_width = ui::remembered_size("settings_panel", kRightDefaultWidth);
  float& bottom_height = ui::remembered_size("terminal_output", kBottomDefaultHeight);
  // Just the menu bar: the toolkit's font height plus the bar's padding.
  const float top_height = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2.0f;
  const ui::PanelRects rects = ui::layout_panels(
      display, {top_height, left_width, right_width, show_terminal ? bottom_height : 0.0f, ui::status_bar_height()},
      kLimits);

  ui::begin_panel("top_panel", rects.top, ImGuiWindowFlags_MenuBar);
  draw_menu_bar(*this, ctx);
  ui::end_panel();

  ui::begin_panel("file_tree", rects.left);
  ui::render_project_panel({
      .open_folders = open_folders,
      .file_op = file_op,
      .tree_cache = tree_cache,
      .tree_rows = tree_rows,
      .trash_env = trash_env,
      .documents = documents,
      .max_open_bytes = settings.max_open_bytes,
      .status = status,
  });
  ui::end_panel();

  ui::begin_panel("settings_panel", rects.right);
  ui::draw_settings_panel(*this);
  ui::end_panel();

  // The central panel is shortened by the output panel rather than covered.
  ui::begin_panel("central_panel", rects.central, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ui::draw_central_panel(*this, ctx);
  ui::end_panel();

  if (show_terminal) {
    ui::begin_panel("terminal_output", rects.bottom);
    ui::draw_bottom_panel(*this, ctx);
    ui::end_panel();
  }

  ui::begin_panel("status_bar", rects.status, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ui::draw_status_bar(*this, ctx);
  ui::end_panel();

  const float central_spare = rects.central.GetWidth() - kLimits.min_central_width;
  ui::resize_handle("##file_tree_edge", rects.left, ui::Edge::Right, left_width, kLimits.min_side,
                    rects.left.GetWidth() + central_spare);
  ui::resize_handle("##settings_panel_edge", rects.right, ui::Edge::Left, right_width, kLimits.min_side,
                    rects.right.GetWidth() + central_spare);
  if (show_terminal)
    ui::resize_handle("##terminal_output_edge", rects.bottom, ui::Edge::Top, bottom_height, kLimits.min_bottom,
                      rects.bottom.GetHeight() + rects.central.GetHeight() - kLimits.min_central_height);

  workspace::handle_file_ops(file_op, tree_cache, status);
  if (show_gpio_dialog) {
    bool generating = false;
    draw_gpio_window({show_gpio_dialog, gpio_project_name, gpio_pin}, [&] {
      generating = true;
      status.set("🔁 Generating GPIO project " + gpio_project_name + "...");
      start_gpio_generation(jobs, gpio_job_for(gpio_project_name, gpio_pin, settings.gpio_template_url, output,
                                               status, open_folders, ctx));
    });
    // The status said the window waits for a choice; it no longer does.
    if (!show_gpio_dialog && !generating) status.set("⏹ GPIO project cancelled");
  }
  ui::draw_restore_offer(hot_exit, documents, settings.max_open_bytes, status);
  ui::draw_settings_editor(*this);

  ui::keep_window_state(*this, ctx,
                        frame.window_geometry ? std::optional<WindowGeometry>(frame.window_geometry()) : std::nullopt);
  wake_for_text_field_caret(ctx);
  wake_for_modal_fade(ctx);
  ImGui::Render();
  if (glyph_wishes.fresh()) ctx->request_repaint();
}

}  // namespace oak
