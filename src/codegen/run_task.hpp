#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "codegen/codegen_state.hpp"
#include "codegen/request_task.hpp"
#include "editor/tab.hpp"
#include "settings/settings.hpp"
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
  // Take the generated code when it lands, on the GUI thread.
  std::vector<Tab>& open_tabs;
  SharedCell<std::string> status;
  LogCell output;
  // Set by the job while it runs.
  SharedCell<bool> busy;
};

// The prompt bar's "Run Prompt": a prompt about GPIO opens the GPIO dialog
// (sets `show_gpio_dialog`) instead; any other is sent.
void run_task(const RequestWiring& wiring, const GuiContextHandle& ctx, const std::string& prompt,
              bool& show_gpio_dialog);

// Sends `text` to the model server as the prompt bar would, whatever it says
// (no GPIO dialog). The code it writes reaches the file's open tabs when the
// window drains its queue. `history_note` names the code in the history
// (empty: the prompt).
void send_prompt(const RequestWiring& wiring, const GuiContextHandle& ctx, std::string text,
                 std::string history_note = {});

// The request send_prompt would make of `text`, for work that runs it itself.
oak::RequestTask request_task_for(const RequestWiring& wiring, const GuiContextHandle& ctx, std::string text);

}  // namespace oak::codegen
