/*
 * Carries out the commands around generated code: showing it in tabs, restoring earlier versions,
 * starting a conversation afresh and asking the server for its models or its protocol. The file
 * commands finish before they return and report failures through the status cell. The two server
 * commands run as jobs that work on copies of the settings, and each stops its predecessor before
 * starting. Each job also has a fallback that builds a result of the same type when no thread can
 * be started.
 */
#include "codegen/codegen_actions.hpp"

#include <algorithm>
#include <exception>
#include <functional>

#include "codegen/code_file.hpp"
#include "codegen/http_session.hpp"
#include "codegen/model_backend.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"
#include "workspace/file_history.hpp"
#include "workspace/open_file.hpp"

namespace oak::codegen {

namespace {
// An upper limit for the probe's idle time: a setting of 60 becomes 10, a setting of 5 stays 5.
constexpr double kProbeIdleSeconds = 10;
}  // namespace

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Compares the files themselves, so two paths that reach one file through a link are the same.
  // On an error, as when neither path exists yet, the normalized absolute spellings decide:
  // "a/../b.rs" equals "b.rs".
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return ec ? std::filesystem::absolute(a, ec).lexically_normal() == std::filesystem::absolute(b, ec).lexically_normal()
            : same;
}

namespace {

std::filesystem::path history_root(const Settings& settings) {
  // The empty case must stay empty: joined with "history" it would become a relative folder under
  // the working directory. An empty result means that no history is kept.
  return settings.state_directory.empty() ? std::filesystem::path() : settings.state_directory / "history";
}

}  // namespace

void take_landed_code(std::vector<Tab>& open_tabs, const LandedCode& code) {
  // The editor takes a text that changed under it as one undoable step.
  for (Tab& tab : open_tabs) {
    // Goes on after a match, as several tabs may show the file. Whatever a tab held is replaced,
    // so a caller that must spare unsaved edits checks dirty() first, as CodeReview does.
    if (!same_file(tab.path, code.file)) continue;
    tab.text = code.text;
    tab.mark_saved();  // the tab holds what the file holds
  }
}

void show_landed_code(std::vector<Tab>& open_tabs, std::optional<std::size_t>& active_tab, const LandedCode& code,
                      std::uint64_t max_open_bytes, const SharedCell<std::string>& status) {
  const bool shown =
      std::any_of(open_tabs.begin(), open_tabs.end(), [&](const Tab& tab) { return same_file(tab.path, code.file); });
  // Tabs that already show the file are updated in place and active_tab is left alone. Otherwise
  // the text comes from disk, not from code.text, so the file must be written before this is
  // called.
  if (shown) {
    take_landed_code(open_tabs, code);
    return;
  }
  if (const Status opened = workspace::open_file_in_tabs(open_tabs, active_tab, code.file, max_open_bytes); !opened)
    status.set("❌ Cannot open " + path_display(code.file.filename()) + ": " + opened.error().message);
}

namespace {

// Both restores: refused like generated code (no history, a link out of the
// project), and handed to the file's tabs as one edit.
using Restore = std::function<Result<workspace::RestoreOutcome>(workspace::FileHistory&, const std::filesystem::path&)>;
void restore_with(const Settings& settings, const std::vector<std::filesystem::path>& folders,
                  std::vector<Tab>& open_tabs, const SharedCell<std::string>& status, const Restore& restore,
                  const std::string& what) {
  // Restores go to the same path as generated code, so the open folders alone choose the file.
  // Both refusals below come before the history is opened or the file changed.
  const std::filesystem::path target = code_target(folders);
  if (history_root(settings).empty()) {
    status.set("❌ No earlier versions are kept (no state folder)");
    return;
  }
  if (const auto outside = resolves_outside(target, target.parent_path().parent_path())) {
    status.set("❌ " + path_display(target) + " links outside the project (to " + path_display(*outside) +
               "); nothing was restored");
    return;
  }
  workspace::FileHistory history(history_root(settings));
  const auto restored = restore(history, target);
  if (!restored) {
    status.set("❌ Could not restore " + path_display(target) + ": " + restored.error().message);
    return;
  }
  // The tabs get the text the restore reports, with no second read of the file.
  take_landed_code(open_tabs, {target, restored->restored});
  status.set("↩ Restored " + what + " of " + path_display(target));
}

}  // namespace

void restore_previous_code(const Settings& settings, const std::vector<std::filesystem::path>& folders,
                           std::vector<Tab>& open_tabs, const SharedCell<std::string>& status) {
  // Capturing by reference is enough, because restore_with() calls this before it returns and does
  // not keep it.
  const auto previous = [&](workspace::FileHistory& history, const std::filesystem::path& target) {
    return history.restore_previous(target, settings.max_open_bytes);
  };
  restore_with(settings, folders, open_tabs, status, previous, "the previous version");
}

void restore_code_version(const Settings& settings, const std::vector<std::filesystem::path>& folders,
                          std::vector<Tab>& open_tabs, const SharedCell<std::string>& status, std::uint64_t number) {
  const auto numbered = [&](workspace::FileHistory& history, const std::filesystem::path& target) {
    return history.restore(target, number, settings.max_open_bytes);
  };
  restore_with(settings, folders, open_tabs, status, numbered, "version " + std::to_string(number));
}

void new_conversation(CodegenState& state, const std::vector<std::filesystem::path>& folders,
                      const SharedCell<std::string>& status) {
  // Conversations are keyed by project folder, two levels above the target; with no folder open
  // the key is "Rust_Project".
  const std::filesystem::path folder = code_target(folders).parent_path().parent_path();
  state.conversations.with([&](Conversations& all) { all.erase(folder); });
  status.set("🧹 New conversation: earlier prompts are no longer sent");
}

void fetch_models(JobRunner& jobs, CodegenState& state, const Settings& settings) {
  // Only asks the old fetch to stop, without waiting here; it may still be running when the new
  // one starts.
  if (state.model_fetch) state.model_fetch->stop();
  // Set before the job starts; set afterwards, it could overwrite the result of a worker that was
  // quick to answer.
  state.models.set({ModelList::State::fetching, {}, {}});
  // Plain copies, so the worker does not read the settings while this thread may change them.
  const double connect = settings.connect_timeout_seconds;
  const double idle = settings.idle_timeout_seconds;
  // Shared with the job's function, so the backend outlives this call, and the lambda stays
  // copyable, which a captured unique_ptr would prevent.
  auto backend = std::shared_ptr<ModelBackend>(make_model_backend(protocol_of(settings), server_access(settings)));
  // The list is shown from the worker, as the panel polls the cell; a
  // stopped fetch leaves it to the one that replaced it.
  const auto show = [models = state.models](const ModelListOutcome& outcome) {
    if (outcome.stopped) return;
    if (outcome.names) models.set({ModelList::State::fetched, *outcome.names, {}});
    else models.set({ModelList::State::failed, {}, outcome.names.error().message});
  };
  state.model_fetch = jobs.start<ModelListOutcome>(
      [connect, idle, backend, show](std::stop_token stop) {
        ModelListOutcome outcome{Error{"no answer"}};
        // An exception becomes a failed outcome: if it escaped, show() would be skipped and the
        // list would stay at fetching.
        try {
          HttpSession http({connect, idle, [stop] { return stop.stop_requested(); }});
          outcome.names = backend->list_models(http);
        } catch (const std::exception& e) {
          outcome.names = Error{e.what()};
        }
        // Read after the request, so a fetch stopped on its way shows nothing even when the names
        // did arrive.
        outcome.stopped = stop.stop_requested();
        show(outcome);
        return outcome;
      },
      {}, {},
      [show] {
        // stopped is not set here, so that show() moves the list from fetching to failed.
        ModelListOutcome outcome{Error{"no thread could be started to ask the server"}};
        show(outcome);
        return outcome;
      });
}

void test_connection(JobRunner& jobs, CodegenState& state, const Settings& settings) {
  if (state.probe) state.probe->stop();
  const double connect = settings.connect_timeout_seconds;
  // A listing or a refusal comes at once; a server that needs longer is
  // as good as silent for this question.
  const double idle = std::min(settings.idle_timeout_seconds, kProbeIdleSeconds);
  const std::string url = settings.model_server_url;
  const ModelProtocol current = protocol_of(settings);
  const std::string key = settings.api_key;
  state.probe = jobs.start<ServerProbe>(
      [=](std::stop_token stop) {
        try {
          HttpSession http({connect, idle, [stop] { return stop.stop_requested(); }});
          return probe_server(http, url, current, key);
        } catch (const std::exception& e) {
          // A failure takes the shape of a real answer: one finding, under the protocol now set,
          // whose reason is the exception's text.
          ServerProbe probe{url, current, {}};
          probe.findings.push_back({.protocol = current, .why = e.what()});
          return probe;
        }
      },
      {}, {},
      [url, current] {
        // Built from the captured copies, since no worker ran to fill in a result.
        ServerProbe probe{url, current, {}};
        probe.findings.push_back({.protocol = current, .why = "no thread could be started to ask the server"});
        return probe;
      });
}

}  // namespace oak::codegen
