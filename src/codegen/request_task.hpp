#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/gui_context.hpp"
#include "util/shared_cell.hpp"

namespace oak {

// What one code-generation request owns: a copy of the prompt and of the
// settings it needs, and its own handles to the cells it reads and changes.
struct RequestTask {
  std::string prompt;
  std::string server_url;
  double connect_timeout_seconds = 10;
  double idle_timeout_seconds = 120;
  SharedCell<std::string> status;
  SharedCell<std::string> output;
  SharedCell<std::vector<std::filesystem::path>> open_folders;
  SharedCell<bool> busy;
  GuiContextHandle ctx;
  // Set when the application closes: the request then stops without writing.
  std::shared_ptr<const std::atomic<bool>> abort;
};

// Sends the prompt, streams the answer into `output` and writes its code to
// src/main.rs; reports in `status`. Clears `busy` as its very last step,
// whatever happened before, and lets no exception out.
void run_request(const RequestTask& task) noexcept;

}  // namespace oak
