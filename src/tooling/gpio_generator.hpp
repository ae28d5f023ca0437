#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "util/gui_context.hpp"
#include "util/log_cell.hpp"
#include "util/shared_cell.hpp"

namespace oak {

class MyApp;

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

// The arguments after `cargo`, each one element whatever it holds.
std::vector<std::string> gpio_generate_args(const GpioJob& job);

// Runs `cargo generate` for the job in its base folder, then reports into the
// output log and status and adds the new project folder to the tree. Meant
// for a detached thread: it never throws and returns only when done.
void generate_gpio_project(GpioJob job);

// The OK button: copies the window's fields and starts the generation on a
// detached thread. Leaves show_gpio_dialog to the caller.
void start_gpio_generation(MyApp& app, const GuiContextHandle& ctx);

}  // namespace oak
