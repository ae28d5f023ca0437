/*
 * Draws the menu bar and, when needed, the folder browser, then handles the window's shortcut
 * keys, all once per frame. Menu items and keys largely lead to the same actions on the app. Items
 * made with the local helper leave their menu open, and each handler closes it once its action has
 * been taken, so a click that is refused leaves the menu in place.
 */
#include "app/ui/menu_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "app/ui/folder_browser.hpp"
#include "app/ui/language_features.hpp"
#include "build/build_folder.hpp"
#include "build/problem_actions.hpp"
#include "codegen/codegen_actions.hpp"
#include "platform/folder_picker.hpp"
#include "tooling/ui/board_button.hpp"
#include "editor/ui/close_prompt.hpp"
#include "ui/panels.hpp"
#include "ui/shortcuts.hpp"

namespace oak {
namespace {

namespace keys = ui::keys;

// A menu item that leaves closing its menu to the caller; `shortcut` is
// shown right-aligned.
bool item(const char* label, bool enabled = true, const char* shortcut = nullptr) {
  // The flag is pushed for this one item only, and each push needs its pop to keep ImGui's stack
  // balanced.
  ImGui::PushItemFlag(ImGuiItemFlags_SelectableDontClosePopup, true);
  const bool clicked = ImGui::MenuItem(label, shortcut, false, enabled);
  ImGui::PopItemFlag();
  return clicked;
}

// Tries the platform's own picker first. Cancelling there does nothing; only when no picker is
// available does the in-window browser open, starting at the working directory.
void choose_folder(MyApp& app) {
  const FolderPick pick = pick_folder_natively();
  switch (pick.outcome) {
    case FolderPick::Outcome::Chosen: open_folder(app, pick.folder); break;
    case FolderPick::Outcome::Cancelled: break;
    case FolderPick::Outcome::Unavailable: {
      std::error_code ec;
      // The error-code form gives an empty path on failure instead of throwing.
      app.folder_browser.folder = std::filesystem::current_path(ec);
      // draw_menu_bar tests this flag after the menus are drawn, so the browser appears in this
      // same frame.
      app.folder_browser.open = true;
      break;
    }
  }
}

void file_menu(MyApp& app) {
  // EndMenu may only be called when BeginMenu returned true, hence the early return here and in
  // the other menus.
  if (!ImGui::BeginMenu("📁 File")) return;
  ui::close_popup_on_escape();
  if (item("💾 Save File", true, keys::save.label)) {
    save_active_tab(app);
    ImGui::CloseCurrentPopup();
  }
  if (item("💾 Save Output to File")) {
    save_output_to_file(app);
    ImGui::CloseCurrentPopup();
  }
  // Stays open after the picker returns.
  if (item("📂 Open Folder")) choose_folder(app);
  ImGui::Separator();
  const bool has_tab = app.documents.active() != nullptr;
  if (item("Close Tab", has_tab, keys::close_tab.label)) {
    // A disabled item reports no click, so `active_tab` is dereferenced only when there is an
    // active tab.
    ui::request_tab_close(app.documents, *app.documents.active_tab);
    ImGui::CloseCurrentPopup();
  }
  const bool several = app.documents.open_tabs.size() > 1;
  if (item("Next Tab", several, keys::next_tab.label)) {
    switch_tab(app, 1);
    ImGui::CloseCurrentPopup();
  }
  if (item("Previous Tab", several, keys::previous_tab.label)) {
    switch_tab(app, -1);
    ImGui::CloseCurrentPopup();
  }
  if (item("Quit", true, keys::quit.label)) {
    app.request_quit();
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndMenu();
}

void edit_menu(MyApp& app) {
  if (!ImGui::BeginMenu("📝 Edit")) return;
  ui::close_popup_on_escape();
  if (item("📋 Copy Current File")) {
    // Without an active tab the clipboard keeps its contents, but the menu closes all the same.
    if (const Tab* tab = app.documents.active()) ImGui::SetClipboardText(tab->text.c_str());
    ImGui::CloseCurrentPopup();
  }
  if (item("📥 Paste to Current File")) {
    // ImGui returns null when the clipboard holds no text it can give.
    if (const char* text = ImGui::GetClipboardText()) paste_to_active_tab(app, text);
    ImGui::CloseCurrentPopup();
  }
  ImGui::Separator();
  const bool has_tab = app.documents.active_tab && *app.documents.active_tab < app.documents.open_tabs.size();
  if (item("Find", has_tab, "Ctrl+F")) {
    // This only leaves a request in the app's state, as do the two items below; nothing is opened
    // from the menu itself.
    app.documents.find_bar.request = editor::FindSession::Request::find;
    ImGui::CloseCurrentPopup();
  }
  if (item("Replace", has_tab, "Ctrl+H")) {
    app.documents.find_bar.request = editor::FindSession::Request::replace;
    ImGui::CloseCurrentPopup();
  }
  if (item("Go to Line", has_tab, "Ctrl+G")) {
    app.documents.go_to_line.requested = true;
    ImGui::CloseCurrentPopup();
  }
  ImGui::Separator();
  ui::language_menu_items(app);
  ImGui::EndMenu();
}

void run_menu(MyApp& app, const GuiContextHandle& ctx) {
  if (!ImGui::BeginMenu("▶ Run")) return;
  ui::close_popup_on_escape();
  // While busy these do nothing and the menu stays open.
  if (item("▶ Run Prompt") && !app.busy.get()) {
    codegen::run_task(app.request_wiring(), ctx, app.prompt, app.gpio_dialog_opening());
    ImGui::CloseCurrentPopup();
  }
  // Named by the folder it builds; the id stays the same whichever that is.
  const std::string build_label =
      "🔧 Build & Run Project (" + build::build_folder_name(build_folder(app)) + ")###build_and_run";
  // The item is drawn first and build_project runs only on a click. Its result decides about the
  // menu, which stays open when it returns false.
  if (item(build_label.c_str(), true, keys::kBuildLabel) && build_project(app, ctx)) ImGui::CloseCurrentPopup();
  // Escape stops a generation (see the prompt bar), not a cargo run.
  const char* stop_key = generating(app) ? "Esc" : nullptr;
  if (item("⏹ Stop", running_work_can_stop(app), stop_key)) {
    stop_running_work(app);
    ImGui::CloseCurrentPopup();
  }
  if (item("🩹 Fix with Model", build::can_fix_with_model(app.build.problems, app.busy.get()))) {
    build::fix_with_model(app.build.problems, app.request_wiring(), ctx);
    ImGui::CloseCurrentPopup();
  }
  // The item has to stand left of the `&&`, or it would not be drawn at all while the app is busy.
  // The entries below that pass a condition to item() are greyed out instead.
  if (item("🛠 Run Prompt & Fix", true, "Ctrl+Enter") && !app.busy.get()) {
    run_prompt_and_fix(app, ctx);
    ImGui::CloseCurrentPopup();
  }
  ImGui::Separator();
  if (item("🧹 New Conversation")) {
    codegen::new_conversation(app.codegen, app.open_folders.get(), app.status);
    ImGui::CloseCurrentPopup();
  }
  if (item("↩ Restore Previous main.rs", !app.busy.get())) {
    codegen::restore_previous_code(app.settings, app.open_folders.get(), app.documents.open_tabs, app.status);
    ImGui::CloseCurrentPopup();
  }
  if (item("⬆️ Upload to Board", true, keys::upload.label)) {
    upload_to_board(app, ctx);
    ImGui::CloseCurrentPopup();
  }
  // Shared by both emulator entries, which differ only in the last argument of run_in_emulator:
  // true for debugging.
  const bool can_emulate = !app.busy.get() && !app.board.emulator.running();
  if (item("🧪 Run in Emulator", can_emulate)) {
    run_in_emulator(app, ctx, false);
    ImGui::CloseCurrentPopup();
  }
  if (item("🐞 Debug in Emulator", can_emulate)) {
    run_in_emulator(app, ctx, true);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndMenu();
}

void help_menu(MyApp& app) {
  if (!ImGui::BeginMenu("Help")) return;
  ui::close_popup_on_escape();
  // Greyed out while a check is running, so a second one cannot be started from here.
  if (item("🩺 Check Setup", !app.welcome.checking())) {
    check_setup(app, true);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndMenu();
}

void terminal_menu(MyApp& app) {
  if (!ImGui::BeginMenu("🖥 Terminal")) return;
  ui::close_popup_on_escape();
  if (item("🖥 Toggle Terminal")) {
    app.show_terminal = !app.show_terminal;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndMenu();
}

// The window's keys act wherever the keyboard is, but not while a question
// waits for its answer.
void handle_window_keys(MyApp& app, const GuiContextHandle& ctx) {
  // The folder browser is a modal popup too, so these keys also rest while it is open. Ordinary
  // menus are not modal and do not block them.
  if (ImGui::GetTopMostPopupModal() != nullptr) return;
  if (ui::pressed(keys::save)) save_active_tab(app);
  // The two build keys share one condition, so pressing both in the same frame still starts one
  // build.
  if (ui::pressed(keys::build) || ui::pressed(keys::build_too)) build_project(app, ctx);
  // The test for an active tab comes before `active_tab` is dereferenced, as the key can be
  // pressed with no tab open.
  if (ui::pressed(keys::close_tab) && app.documents.active())
    ui::request_tab_close(app.documents, *app.documents.active_tab);
  if (ui::pressed(keys::next_tab, true)) switch_tab(app, 1);
  if (ui::pressed(keys::previous_tab, true)) switch_tab(app, -1);
  if (ui::pressed(keys::quit)) app.request_quit();
  if (ui::pressed(keys::upload)) upload_to_board(app, ctx);
}

}  // namespace

void draw_menu_bar(MyApp& app, const GuiContextHandle& ctx) {
  if (ImGui::BeginMenuBar()) {
    file_menu(app);
    edit_menu(app);
    run_menu(app, ctx);
    terminal_menu(app);
    ImGui::BeginGroup();
    // The first callback gives up the serial connection, and the second takes it up again when
    // told that the scripts are no longer running.
    toggle_board_scripts(
        app.board_running, app.output, app.settings, [&app] { app.board.serial.release(); },
        [&app, &ctx](bool running) {
          if (!running) app.board.serial.resume(ctx);
        });
    ImGui::EndGroup();
    help_menu(app);
    ImGui::EndMenuBar();
  }
  if (app.folder_browser.open) {
    // Recent folders that are not open already.
    std::vector<std::filesystem::path> recent = app.window_memory.restored().recent_folders;
    const auto open = app.open_folders.get();
    // Works on a copy, so the remembered list is unchanged: with a, b, c remembered and b open,
    // the browser offers a and c in that order.
    std::erase_if(recent, [&](const auto& f) { return std::find(open.begin(), open.end(), f) != open.end(); });
    // A folder comes back only in the frame in which it was chosen, so open_folder runs once per
    // choice.
    if (const auto chosen = ui::draw_folder_browser(app.folder_browser, recent)) open_folder(app, *chosen);
  }

  // Placed outside the menu bar's block, so the keys work even when the bar is not drawn, and
  // after the browser, so that its modal popup already counts in the frame it opens.
  handle_window_keys(app, ctx);
}

}  // namespace oak
