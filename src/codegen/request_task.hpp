#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "codegen/codegen_state.hpp"
#include "codegen/generation.hpp"
#include "codegen/model_backend.hpp"
#include "util/gui_context.hpp"
#include "util/log_cell.hpp"
#include "util/shared_cell.hpp"

namespace oak {

// What one code-generation request owns: copies of the prompt and of the
// settings it needs, and its own handles to the cells it reads and changes.
struct RequestTask {
  GenerationRequest request;  // without context: the task reads it
  ModelProtocol protocol = ModelProtocol::oakbench;
  ServerAccess access;
  double connect_timeout_seconds = 10;
  double idle_timeout_seconds = 120;
  // The whole generation's time, however steadily its server trickles.
  double max_generation_seconds = 600;
  std::size_t max_answer_bytes = 8 * 1024 * 1024;
  // src/main.rs of the project folder the request is for.
  std::filesystem::path target;
  // Where the file's earlier versions are kept; empty: nowhere.
  std::filesystem::path history_root;
  // What the history says produced the code ("Fix: 3 errors"); empty: the prompt.
  std::string history_note;
  // A program written where none was gets the board's project files around
  // it, as Save writes them (`hal_path` goes into a "blink" manifest).
  bool project_files_for_new_program = false;
  std::filesystem::path hal_path;

  // The code as it is written, from the answer's code (the formatter, say);
  // none writes it as the answer gave it.
  std::function<std::string(const std::string&)> shape_code;

  SharedCell<std::string> status;
  LogCell output;
  SharedCell<Conversations> conversations;
  GuiContextHandle ctx;
};

// Sends the prompt, streams the answer into `output` and, when the answer
// arrived whole, writes its code to the target (keeping the file's previous
// version in the history); reports in `status` before it returns, whatever
// happened, and lets no exception out. `stop` ends the exchange that waits.
GenerationOutcome run_request(const RequestTask& task, std::stop_token stop) noexcept;

}  // namespace oak
