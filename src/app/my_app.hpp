#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/folder_browser.hpp"
#include "board/board_state.hpp"
#include "build/build_job.hpp"
#include "build/problem_actions.hpp"
#include "codegen/codegen_state.hpp"
#include "codegen/run_task.hpp"
#include "editor/documents.hpp"
#include "editor/save.hpp"
#include "lsp/assist.hpp"
#include "fonts/glyph_wishes.hpp"
#include "lsp/client.hpp"
#include "platform/trash.hpp"
#include "runfix/run_and_fix.hpp"
#include "session/window_state.hpp"
#include "settings/settings.hpp"
#include "settings/settings_state.hpp"
#include "ui/view.hpp"
#include "util/gui_context.hpp"
#include "util/job.hpp"
#include "util/log_cell.hpp"
#include "util/run_queue.hpp"
#include "util/shared_cell.hpp"
#include "welcome/welcome.hpp"
#include "workspace/file_op.hpp"
#include "workspace/hot_exit.hpp"
#include "workspace/open_file_watch.hpp"
#include "workspace/tree_cache.hpp"
#include "workspace/tree_rows_list.hpp"

namespace oak {

namespace hl {
class SyntaxSet;
class Theme;
}  // namespace hl

// The one application state. Shared cells are touched by workers; every
// other field belongs to the GUI thread.
class MyApp {
 public:
  // `settings` come from the user's installation (see settings/).
  explicit MyApp(Settings settings = {});
  ~MyApp();
  MyApp(const MyApp&) = delete;
  MyApp& operator=(const MyApp&) = delete;

  // --- Owning fields, in declaration order -------------------------------
  std::string prompt;
  LogCell output;
  SharedCell<bool> busy{false};
  SharedCell<std::string> status{std::string("Idle")};
  SharedCell<FileOpState> file_op;
  std::shared_ptr<const hl::SyntaxSet> syntax_set;
  std::shared_ptr<const hl::Theme> theme;
  SharedCell<std::vector<std::filesystem::path>> open_folders;
  std::filesystem::path current_folder;
  std::string gpio_project_name = "gpio_project";
  std::string gpio_pin = "pin22";

  // --- Plain fields ------------------------------------------------------
  bool dark_theme = true;
  bool auto_scroll = true;
  bool prompt_focused = false;
  bool show_terminal = true;
  bool show_gpio_dialog = false;
  bool board_running = false;

  Settings settings;
  // Where each setting comes from, the changes made in the window and the
  // "⚙️ Settings" window (settings/); apply_settings() takes them into `settings`.
  SettingsState settings_state;
  FolderBrowserState folder_browser;
  // Characters drawn this run that the fonts lacked; the next frame adds them.
  GlyphWishes glyph_wishes;

  // --- Code editor (editor/) ----------------------------------------------
  // The open tabs, their editors, the find bar and go-to-line.
  editor::Documents documents;
  // What saving a tab needs of the rest of the window.
  editor::SaveServices save_services();

  // --- Frame (drawing code, app/ui) ---------------------------------------
  // One whole frame: fonts (first frame), the toolkit's frame, every panel,
  // then the toolkit's draw data, ready for the backend to render.
  void update(const GuiContextHandle& ctx, const FrameHandle& frame);
  // The bottom panel's views, each with its own state (app/ui/bottom_panel
  // registers them on the first frame, being drawing code).
  ui::ViewPanel bottom_views;
  bool bottom_views_registered = false;
  // The window's close button: true when nothing unsaved stands in the way;
  // otherwise the next frames ask the user, and window_close_confirmed()
  // turns true once the answer lets the window go.
  bool may_close_window();
  bool window_close_confirmed() const { return documents.editors.window_close.confirmed; }
  // Ctrl+Q: the window closes as by its close button, asking first about
  // unsaved edits.
  void request_quit();
  // `app_name`, marked "● " while any tab holds unsaved edits.
  std::string window_title(std::string_view app_name) const;

  // --- Code generation (codegen/) -----------------------------------------
  // The latest generation and model-list jobs, conversations, the server's
  // models.
  CodegenState codegen;
  // What codegen::run_task and codegen::send_prompt work with: this
  // window's cells, tabs and job runner.
  codegen::RequestWiring request_wiring();
  // The GPIO dialog's fields, for a prompt that opens it.
  codegen::GpioDialogOpening gpio_dialog_opening() { return {show_gpio_dialog, gpio_pin}; }
  // Where earlier versions of generated files are kept (empty: nowhere).
  std::filesystem::path history_root() const;
  // Where a click on a problem or a place in the log opens its file.
  build::OpenTarget open_target();

  // --- Build (build/) -----------------------------------------------------
  // The latest cargo run and the Problems view of the last finished one.
  build::BuildState build;
  // What a run reports into: the log, busy, the log's cap.
  build::BuildCells build_cells() const;

  // --- Board (board/) ------------------------------------------------------
  // The serial monitor, fed by a port or by a program standing in for the
  // board, and the memory report of the latest build for it. Its sources
  // run as jobs of `jobs`, declared below: only the reference is taken here.
  board::BoardState board{jobs, settings};

  // --- Run & Fix (runfix/) -------------------------------------------------
  // The latest loop of generating, building and sending the errors back.
  runfix::LoopState run_fix;

  // --- Welcome (welcome/) ----------------------------------------------------
  // The first screen's check of the tool chain and the model server.
  welcome::WelcomeState welcome;

  // --- Project workspace (workspace/) -------------------------------------
  // The open folders' trees, reread when the disk changes rather than on
  // every frame; the tree view calls invalidate() after its own changes.
  workspace::TreeCache tree_cache;
  // The rows of the trees that the project panel shows.
  workspace::TreeRowList tree_rows;
  // The GUI context whose frames the tree cache and the file watch ask for
  // when the disk changes.
  std::weak_ptr<GuiContext> disk_waker;
  // Where "🗑 Delete" and "🗑 Delete Folder" put entries.
  platform::TrashEnvironment trash_env = platform::TrashEnvironment::from_process();

  // Notices when the files of the open tabs change on disk.
  workspace::OpenFileWatch file_watch;
  // Backups of unsaved edits, and those a crashed run left behind.
  workspace::HotExit hot_exit;

  // --- Window memory (session/) ---------------------------------------------
  // The folders, tabs, window and panel sizes of the last run, and the
  // writes of what the window shows now (app/window_memory, app/ui).
  session::StateKeeper window_memory;

  // --- Editor features of the language servers (lsp/) ---------------------
  // Completion, hover, definitions, references, rename, quick fixes,
  // signature help and inlay hints. Outlives the client, whose last
  // answers it takes.
  lsp::Assist assist;
  // The tabs, places and status line the features work with.
  lsp::AssistServices assist_services();

  // --- Background work: results of workers waiting for the GUI thread,
  // drained once per frame ---------------------------------------------------
  RunQueue gui_queue;

  // --- Language servers (lsp/) ---------------------------------------------
  // rust-analyzer and clangd for the open tabs; their answers arrive
  // through gui_queue, which therefore outlives it.
  lsp::Client language_servers{gui_queue};

  // --- Background work ------------------------------------------------------
  // Every job the window starts; the destructor stops and joins them all.
  // Last, so that it goes before anything its jobs were handed.
  JobRunner jobs{gui_queue};
};

}  // namespace oak
