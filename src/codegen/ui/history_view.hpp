#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/view.hpp"
#include "util/line_diff.hpp"
#include "workspace/file_history.hpp"

namespace oak::ui {

// "🕘 History": the kept versions of src/main.rs, newest first, each with
// the time it was kept and the prompt that produced it when known.
// Selecting one shows how the current file differs from it; "Restore" puts
// it back. The list is read again once a second while it is shown.
class HistoryView : public View {
 public:
  struct Model {
    std::function<std::filesystem::path()> target;
    std::function<std::filesystem::path()> history_root;
    std::function<void(std::uint64_t number)> restore;
    std::function<bool()> dark;
  };
  explicit HistoryView(Model model) : model_(std::move(model)) {}

  const char* title() const override { return "🕘 History"; }
  void draw(const GuiContextHandle& ctx) override;

 private:
  void reload();

  Model model_;
  double loaded_at_ = -1.0;
  std::vector<workspace::VersionEntry> entries_;
  std::string error_;
  std::optional<std::uint64_t> selected_;
  // The selected version against the current file; the diff views these.
  std::optional<std::uint64_t> diffed_;
  std::string version_text_, current_text_;
  LineDiff diff_;
};

}  // namespace oak::ui
