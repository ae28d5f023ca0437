#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codegen/code_review.hpp"
#include "editor/tab.hpp"
#include "ui/view.hpp"

namespace oak::ui {

struct Visuals;

// The lines of one hunk, in the monospace font, each changed one on its
// theme's diff fill across the panel.
void draw_diff_hunk(const LineDiff& diff, const DiffHunk& hunk, const Visuals& v);

// "🔍 Review": the last generated change to src/main.rs as hunks with
// context, each with "✔ Keep" and "↩ Undo", and "Keep All" / "Undo All",
// which close it. The hunk under the editor's caret says "← caret". While the panel has the keyboard, Up/Down choose a hunk,
// Enter keeps it and Backspace undoes it. A new review brings it to the front.
class ReviewView : public View {
 public:
  struct Model {
    codegen::CodeReview& review;
    std::vector<Tab>& tabs;
    // Where undone text is kept (empty: not kept).
    std::function<std::filesystem::path()> history_root;
    std::function<bool()> dark;
    // The caret's byte offset in the active tab when it shows the file under review.
    std::function<std::optional<std::size_t>()> caret;
  };
  explicit ReviewView(Model model) : model_(std::move(model)) {}

  const char* title() const override { return "🔍 Review"; }
  bool available() const override { return model_.review.is_open(); }
  Attention attention() override;
  void draw(const GuiContextHandle& ctx) override;

 private:
  void undo(std::size_t hunk);

  Model model_;
  std::uint64_t seen_serial_ = 0;
  std::string error_;
  bool scroll_to_current_ = false;
};

}  // namespace oak::ui
