/*
 * Creates the bottom panel's views once and connects each to the application state, then draws
 * them through `app.bottom_views`. Views receive references to long-lived state together with
 * callbacks that look up changing values or start actions when called. The callbacks hold `app` by
 * reference, and the views are stored inside that same object, so they must not be called once its
 * members are being destroyed. Opening a problem or a reference goes through open_target(), built
 * anew for each click.
 */
#include "app/ui/bottom_panel.hpp"

#include <memory>

#include "app/my_app.hpp"
#include "app/ui/output_view.hpp"
#include "board/ui/serial_view.hpp"
#include "board/ui/memory_view.hpp"
#include "build/problem_actions.hpp"
#include "build/ui/problems_view.hpp"
#include "codegen/code_file.hpp"
#include "codegen/codegen_actions.hpp"
#include "codegen/ui/history_view.hpp"
#include "codegen/ui/review_view.hpp"
#include "editor/tab_editor.hpp"
#include "lsp/ui/language_server_view.hpp"
#include "build/build_result.hpp"
#include "lsp/ui/references_view.hpp"
#include "util/text.hpp"

namespace oak::ui {
namespace {

// A place under an open folder is shown from that folder on.
std::string reference_path_label(const MyApp& app, const std::filesystem::path& path) {
  // The first folder that contains the path wins, so with nested open folders their order decides
  // the label.
  for (const auto& folder : app.open_folders.get()) {
    // Purely textual, without touching the disk: /work/blinky/src/main.rs under /work/blinky
    // becomes src/main.rs, while /work/other/a.rs becomes ../other/a.rs and is passed over below.
    // The result is empty when no relative form exists, such as between an absolute and a relative
    // path.
    const std::filesystem::path relative = path.lexically_relative(build::comparable_path(folder));
    if (!relative.empty() && *relative.begin() != "..") return path_display(relative);
  }
  return path_display(path);
}

}  // namespace

// Values such as the theme, serial port and open folders are wrapped in lambdas rather than
// copied, so a change made after registration is seen without registering again.
void register_bottom_views(MyApp& app) {
  if (app.bottom_views_registered) return;
  app.bottom_views_registered = true;
  app.bottom_views.add(std::make_unique<OutputView>(app));
  app.bottom_views.add(std::make_unique<ProblemsView>(ProblemsView::Model{
      .problems = app.build.problems,
      .can_fix = [&app] { return build::can_fix_with_model(app.build.problems, app.busy.get()); },
      .fix = [&app](const GuiContextHandle& ctx) { build::fix_with_model(app.build.problems, app.request_wiring(), ctx); },
      .open = [&app](const build::Diagnostic& d) { build::open_problem(app.open_target(), d); },
  }));
  app.bottom_views.add(std::make_unique<ReviewView>(ReviewView::Model{
      .review = app.codegen.review,
      .tabs = app.documents.open_tabs,
      .history_root = [&app] { return app.history_root(); },
      .dark = [&app] { return app.dark_theme; },
      .caret = [&app]() -> std::optional<std::size_t> {
        const Tab* tab = app.documents.active();
        // A caret is an offset into one file's text, so it is only handed over when the active tab
        // shows the file under review; in another file the same number would point at unrelated
        // text.
        if (!tab || !app.codegen.review.is_open() || !codegen::same_file(tab->path, app.codegen.review.file()))
          return std::nullopt;
        // A tab may have no editor yet; the view is then told there is no caret.
        const editor::TabEditor* editor = app.documents.editors.find(*tab);
        if (!editor) return std::nullopt;
        return editor->model.caret();
      },
  }));
  app.bottom_views.add(std::make_unique<HistoryView>(HistoryView::Model{
      .target = [&app] { return code_target(app.open_folders.get()); },
      .history_root = [&app] { return app.history_root(); },
      .restore =
          [&app](std::uint64_t number) {
            // The folders are read at the moment of the restore, as in `.target` above, so both
            // follow the folders open at that time.
            codegen::restore_code_version(app.settings, app.open_folders.get(), app.documents.open_tabs, app.status,
                                          number);
          },
      .dark = [&app] { return app.dark_theme; },
  }));
  app.bottom_views.add(std::make_unique<SerialView>(SerialView::Model{
      .monitor = app.board.serial,
      .startup_port = [&app] { return app.settings.serial_port; },
      .save_folder = [&app] {
        // One copy serves both the empty check and front(); two separate reads of the shared cell
        // could see different lists. With no folder open, the working directory found at start, or
        // whatever current_folder holds since, is used.
        const auto folders = app.open_folders.get();
        return folders.empty() ? app.current_folder : folders.front();
      },
  }));
  app.bottom_views.add(std::make_unique<LanguageServerView>(app.language_servers));
  app.bottom_views.add(std::make_unique<MemoryView>(MemoryView::Model{
      .memory = app.board.memory,
      .dark = [&app] { return app.dark_theme; },
  }));
  app.bottom_views.add(std::make_unique<ReferencesView>(ReferencesView::Model{
      .list = app.assist.references(),
      .open =
          [&app](const lsp::ReferenceRow& row) {
            // The row keeps the full path for opening; the shortened label from
            // reference_path_label() is for display only and could not be resolved without its
            // folder.
            build::open_source_location(app.open_target(), {row.path.string(), row.line, row.column});
          },
      .display = [&app](const std::filesystem::path& path) { return reference_path_label(app, path); },
  }));
}

void draw_bottom_panel(MyApp& app, const GuiContextHandle& ctx) { app.bottom_views.draw(ctx, "##bottom_views"); }

}  // namespace oak::ui
