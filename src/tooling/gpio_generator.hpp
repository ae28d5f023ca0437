#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/gui_context.hpp"
#include "util/job.hpp"
#include "util/log_cell.hpp"
#include "util/shared_cell.hpp"

namespace oak {

// Everything one generation run needs, copied when OK is clicked so that the
// worker never touches the window's own fields.
struct GpioJob {
  std::string name;
  std::string pin;
  std::filesystem::path base_folder;
  std::filesystem::path project_path;
  std::string template_url;
  LogCell output;
  SharedCell<std::string> status;
  SharedCell<std::vector<std::filesystem::path>> open_folders;
  GuiContextHandle ctx;
};

// The pin a prompt names, as the dialog's pin field spells it: "pin 5",
// "Pin #5", "pin5" and "GPIO 5" give "pin5". None when the prompt names no
// pin by number.
std::optional<std::string> pin_named_in(std::string_view prompt);

// The arguments after `cargo`, each one element whatever it holds.
std::vector<std::string> gpio_generate_args(const GpioJob& job);

// Runs `cargo generate` for the job in its base folder, then reports into the
// output log and status and adds the new project folder to the tree. Meant
// for a worker thread: it never throws and returns only when done.
void generate_gpio_project(GpioJob job);

// The job for the dialog's fields: the project goes below the first open
// folder (Rust_Project in the working directory when none is open).
GpioJob gpio_job_for(std::string name, std::string pin, std::string template_url, const LogCell& output,
                     const SharedCell<std::string>& status,
                     const SharedCell<std::vector<std::filesystem::path>>& open_folders, GuiContextHandle ctx);

// The OK button: runs generate_gpio_project(job) on a job of `jobs`.
std::shared_ptr<JobHandle> start_gpio_generation(JobRunner& jobs, GpioJob job);

}  // namespace oak
