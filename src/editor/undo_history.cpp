/*
 * Keeps applied edits on two stacks, one to undo and one to redo. A new edit joins the newest step
 * if it continues the same run, else it becomes a step of its own. Taking a step moves it to the
 * other stack and returns a copy; changing the text is left to the caller.
 */
#include "editor/undo_history.hpp"

#include <utility>

namespace oak::editor {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool UndoHistory::try_merge(const UndoStep& step) {
  if (!open_ || done_.empty()) return false;
  UndoStep& last = done_.back();
  if (last.kind != step.kind || last.after != step.before) return false;
  switch (step.kind) {
    case EditKind::typing:
      // A run of typing breaks where a word ends, so undo takes back words.
      if (!step.removed.empty() || step.pos != last.pos + last.inserted.size()) return false;
      // Typing "ab cd" letter by letter gives the steps "ab" and " cd".
      if (!last.inserted.empty() && !step.inserted.empty() && is_blank(step.inserted.front()) &&
          !is_blank(last.inserted.back()))
        return false;
      last.inserted += step.inserted;
      break;
    case EditKind::delete_back:
      if (!step.inserted.empty() || !last.inserted.empty() ||
          step.pos + step.removed.size() != last.pos)
        return false;
      // Backspacing "c" then "b" out of "abc": 1 + 1 equals the old position 2, so the step
      // becomes "bc" at 1.
      last.removed.insert(0, step.removed);
      last.pos = step.pos;
      break;
    case EditKind::delete_forward:
      if (!step.inserted.empty() || !last.inserted.empty() || step.pos != last.pos) return false;
      last.removed += step.removed;
      break;
    case EditKind::other:
      return false;
  }
  last.after = step.after;
  return true;
}

void UndoHistory::record(UndoStep step) {
  // Undone steps hold positions in a text that this edit has just changed, so they can't be
  // redone.
  undone_.clear();
  if (!try_merge(step)) {
    done_.push_back(std::move(step));
    if (done_.size() > kMaxSteps) done_.erase(done_.begin());
  }
  open_ = done_.back().kind != EditKind::other;
}

std::optional<UndoStep> UndoHistory::take_undo() {
  open_ = false;
  if (done_.empty()) return std::nullopt;
  undone_.push_back(std::move(done_.back()));
  done_.pop_back();
  return undone_.back();
}

std::optional<UndoStep> UndoHistory::take_redo() {
  open_ = false;
  if (undone_.empty()) return std::nullopt;
  done_.push_back(std::move(undone_.back()));
  undone_.pop_back();
  return done_.back();
}

void UndoHistory::clear() {
  done_.clear();
  undone_.clear();
  open_ = false;
}

}  // namespace oak::editor
