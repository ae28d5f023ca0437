#pragma once

#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "settings/settings.hpp"
#include "util/job.hpp"
#include "welcome/server_check.hpp"
#include "welcome/setup_check.hpp"

namespace oak::welcome {

// What the first screen tells about this machine.
struct SetupReport {
  std::vector<CheckItem> tools;
  ServerCheck server;
};

// The welcome's check: the latest run (running or done) and its report.
// Belongs to the GUI thread.
struct WelcomeState {
  std::shared_ptr<Job<SetupReport>> check;
  std::optional<SetupReport> report;
  // Counts the runs, so that a run stopped for a newer one lands nothing.
  std::uint64_t runs = 0;
  // What the welcome drew last (for its drawing code): a change of content
  // takes one more frame to show the scroll bar it may need.
  std::uint64_t drawn = 0;

  bool checking() const { return check && !check->finished(); }
};

// The inputs of this process: its PATH, the settings' hal_path, the platform.
CheckInputs inputs_from(const Settings& settings);

// Starts the check of the tool chain and the model server as a job (a
// running one is stopped first); the report lands in `state`, then
// `then(report)` runs, both on the GUI thread.
void start_setup_check(WelcomeState& state, JobRunner& jobs, const Settings& settings, CheckInputs inputs,
                       std::filesystem::path settings_file,
                       std::function<void(const SetupReport&)> then = {});

}  // namespace oak::welcome
