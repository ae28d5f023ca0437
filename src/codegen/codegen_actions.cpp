#include "codegen/codegen_actions.hpp"

#include <asio/post.hpp>
#include <exception>

#include "app/my_app.hpp"
#include "codegen/code_file.hpp"
#include "codegen/model_backend.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"
#include "workspace/file_history.hpp"

namespace oak {
namespace {

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return ec ? std::filesystem::absolute(a, ec).lexically_normal() == std::filesystem::absolute(b, ec).lexically_normal()
            : same;
}

void give_to_tabs(MyApp& app, const LandedCode& code) {
  // The editor takes a text that changed under it as one undoable step.
  for (Tab& tab : app.documents.open_tabs) {
    if (!same_file(tab.path, code.file)) continue;
    tab.text = code.text;
    tab.mark_saved();  // the tab holds what the file holds
  }
}

std::filesystem::path history_root(const MyApp& app) {
  return app.settings.state_directory.empty() ? std::filesystem::path() : app.settings.state_directory / "history";
}

}  // namespace

void take_landed_code(MyApp& app) {
  std::vector<LandedCode> landed = app.codegen.landed.with([](std::vector<LandedCode>& queue) {
    return std::exchange(queue, {});
  });
  for (const LandedCode& code : landed) give_to_tabs(app, code);
}

void restore_previous_code(MyApp& app) {
  const std::filesystem::path target = code_target(app.open_folders.get());
  if (history_root(app).empty()) {
    app.status.set("❌ No earlier versions are kept (no state folder)");
    return;
  }
  // Written like generated code, so refused like it: a link out of the project.
  if (const auto outside = resolves_outside(target, target.parent_path().parent_path())) {
    app.status.set("❌ " + path_display(target) + " links outside the project (to " + path_display(*outside) +
                   "); nothing was restored");
    return;
  }
  workspace::FileHistory history(history_root(app));
  const auto restored = history.restore_previous(target, app.settings.max_open_bytes);
  if (!restored) {
    app.status.set("❌ Could not restore " + path_display(target) + ": " + restored.error().message);
    return;
  }
  give_to_tabs(app, {target, restored->restored});
  app.status.set("↩ Restored the previous version of " + path_display(target));
}

void new_conversation(MyApp& app) {
  const std::filesystem::path folder = code_target(app.open_folders.get()).parent_path().parent_path();
  app.codegen.conversations.with([&](Conversations& all) { all.erase(folder); });
  app.status.set("🧹 New conversation: earlier prompts are no longer sent");
}

void fetch_models(MyApp& app, const GuiContextHandle& ctx) {
  app.codegen.models.set({ModelList::State::fetching, {}, {}});
  const HttpLimits limits{app.settings.connect_timeout_seconds, app.settings.idle_timeout_seconds,
                          [closing = app.codegen.closing] { return closing->load(); }};
  auto backend = std::shared_ptr<ModelBackend>(make_model_backend(protocol_of(app.settings), server_access(app.settings)));
  asio::post(app.runtime, [limits, backend, models = app.codegen.models, ctx] {
    ModelList list{ModelList::State::failed, {}, {}};
    try {
      HttpSession http(limits);
      auto names = backend->list_models(http);
      if (names) list = {ModelList::State::fetched, std::move(*names), {}};
      else list.error = names.error().message;
    } catch (const std::exception& e) {
      list.error = e.what();
    }
    models.set(std::move(list));
    ctx->request_repaint();
  });
}

bool running_work_can_stop(const MyApp& app) { return app.project_running() || app.codegen.generating(); }

void stop_running_work(MyApp& app) {
  if (app.codegen.generating()) app.codegen.stop_generation();
  if (app.project_running()) app.stop_project();
}

}  // namespace oak
