#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codegen/codegen_state.hpp"
#include "codegen/request_task.hpp"
#include "editor/tab.hpp"
#include "settings/settings.hpp"
#include "tooling/project_files.hpp"
#include "util/gui_context.hpp"
#include "util/job.hpp"
#include "util/log_cell.hpp"
#include "util/shared_cell.hpp"

namespace oak::codegen {

// The window's pieces a request reads and reports to. References belong to
// the GUI thread; the cells are handles a request's job keeps.
struct RequestWiring {
  JobRunner& jobs;
  CodegenState& state;
  const Settings& settings;
  SharedCell<std::vector<std::filesystem::path>> open_folders;
  // Take the generated code when it lands, on the GUI thread; a file no tab
  // shows opens in a new active tab.
  std::vector<Tab>& open_tabs;
  std::optional<std::size_t>& active_tab;
  SharedCell<std::string> status;
  LogCell output;
  // Set by the job while it runs.
  SharedCell<bool> busy;
  // Told on the GUI thread of the board's files a generation wrote around a
  // new program.
  std::function<void(const tooling::ProjectFilesWritten&)> project_files_written;
};

// The GPIO dialog's fields a prompt about GPIO opens it with.
struct GpioDialogOpening {
  bool& show;
  std::string& pin;
};

// For a prompt about GPIO: opens the GPIO dialog, its pin field taking the
// pin the prompt names, and says so in the status; true then. Any other
// prompt changes nothing.
bool open_gpio_dialog_for(const std::string& prompt, const GpioDialogOpening& gpio,
                          const SharedCell<std::string>& status, const GuiContextHandle& ctx);

// The prompt bar's "Run Prompt": a prompt about GPIO opens the GPIO dialog
// instead (open_gpio_dialog_for); any other is sent.
void run_task(const RequestWiring& wiring, const GuiContextHandle& ctx, const std::string& prompt,
              const GpioDialogOpening& gpio);

// Sends `text` to the model server as the prompt bar would, whatever it says
// (no GPIO dialog). The code it writes reaches the file's open tabs when the
// window drains its queue. `history_note` names the code in the history
// (empty: the prompt).
void send_prompt(const RequestWiring& wiring, const GuiContextHandle& ctx, std::string text,
                 std::string history_note = {});

// The request send_prompt would make of `text`, for work that runs it itself.
oak::RequestTask request_task_for(const RequestWiring& wiring, const GuiContextHandle& ctx, std::string text);

}  // namespace oak::codegen
