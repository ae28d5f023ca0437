#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace oak::editor {

// Anchor is where a selection started, caret where it ends; equal when
// nothing is selected. Both are byte offsets on character boundaries.
struct Selection {
  std::size_t anchor = 0;
  std::size_t caret = 0;
  std::size_t lo() const { return anchor < caret ? anchor : caret; }
  std::size_t hi() const { return anchor < caret ? caret : anchor; }
  bool empty() const { return anchor == caret; }
  friend bool operator==(const Selection&, const Selection&) = default;
};

// How an edit came about; consecutive edits of the same kind that continue
// each other merge into one undo step.
enum class EditKind { typing, delete_back, delete_forward, other };

// One replacement: at `pos`, `removed` gave way to `inserted`.
struct UndoStep {
  std::size_t pos = 0;
  std::string removed;
  std::string inserted;
  Selection before;
  Selection after;
  EditKind kind = EditKind::other;
};

class UndoHistory {
 public:
  // Records an applied edit, merging it into the previous step when both are
  // typing (or deleting) in one run without the caret having moved between.
  void record(UndoStep step);
  // Ends the current run: the next edit starts a new step.
  void seal() { open_ = false; }

  // The step to revert (and moves it to the redo list), if any.
  std::optional<UndoStep> take_undo();
  std::optional<UndoStep> take_redo();
  bool can_undo() const { return !done_.empty(); }
  bool can_redo() const { return !undone_.empty(); }
  void clear();

 private:
  static constexpr std::size_t kMaxSteps = 1000;
  bool try_merge(const UndoStep& step);

  std::vector<UndoStep> done_;
  std::vector<UndoStep> undone_;
  bool open_ = false;
};

}  // namespace oak::editor
