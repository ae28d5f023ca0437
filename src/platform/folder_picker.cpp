#include "platform/folder_picker.hpp"

#include <string>
#include <vector>

#include "platform/process.hpp"

namespace oak {
namespace {

struct PickerProgram {
  std::string program;
  std::vector<std::string> args;
};

std::vector<PickerProgram> pickers() {
#ifdef __APPLE__
  return {{"osascript", {"-e", "POSIX path of (choose folder)"}}};
#else
  return {{"zenity", {"--file-selection", "--directory"}},
          {"kdialog", {"--getexistingdirectory"}}};
#endif
}

}  // namespace

FolderPick pick_folder_natively() {
  for (const PickerProgram& picker : pickers()) {
    ProcessSpec spec;
    spec.program = picker.program;
    spec.args = picker.args;
    spec.stderr_mode = OutputMode::Discard;
    const auto run = run_process(spec);
    if (!run) continue;  // not installed: try the next one
    std::string chosen = run->out;
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    if (run->status.success()) {
      if (chosen.empty()) return {FolderPick::Outcome::Cancelled, {}};
      return {FolderPick::Outcome::Chosen, std::filesystem::path(chosen)};
    }
    // Each picker answers Cancel with status 1. Any other end (a crash, a
    // missing library) means it could not show itself, and the next one, or
    // the window's own browser, must get its turn.
    if (run->status.signal == 0 && run->status.code == 1) return {FolderPick::Outcome::Cancelled, {}};
  }
  return {};
}

}  // namespace oak
