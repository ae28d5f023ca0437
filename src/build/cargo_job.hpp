#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "build/build_result.hpp"
#include "platform/process.hpp"
#include "util/gui_context.hpp"
#include "util/log_cell.hpp"
#include "util/shared_cell.hpp"

namespace oak::build {

// The handle MyApp keeps on its latest cargo run: how to stop it and whether
// its worker has finished.
struct CargoJob {
  std::shared_ptr<ProcessControl> process = std::make_shared<ProcessControl>();
  // What the build found; set by the worker before `finished`, and only
  // when cargo ran to its end.
  std::shared_ptr<const BuildResult> result;
  std::atomic<bool> finished{false};
};

// Everything the detached worker owns.
struct CargoWork {
  std::filesystem::path path;
  LogCell output;
  SharedCell<bool> busy;
  GuiContextHandle ctx;
  std::shared_ptr<CargoJob> job;
  // The log keeps at most this much of cargo's output.
  std::size_t max_log_bytes = 16 * 1024 * 1024;
};

// The worker's body: finds or creates the manifest, runs cargo with its
// output shown live, and leaves the result text in `output` with `busy`
// cleared. Nothing escapes it.
void run_cargo_worker(const CargoWork& work);

// The worker's last step: final text (none: the log holds it already), job
// finished, busy cleared, repaint.
void finish_cargo_work(const CargoWork& work, std::optional<std::string> text);

}  // namespace oak::build
