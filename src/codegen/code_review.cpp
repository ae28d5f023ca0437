/*
 * Holds one review at a time and writes undone hunks back to disk. open() diffs the two texts and
 * marks each hunk pending; decisions[i] belongs to diff.hunks[i], and the text the file should
 * hold is rebuilt from both. The file is taken to hold the new text already, so keeping writes
 * nothing and undoing replaces the whole file. The review closes itself once no hunk is pending.
 */
#include "codegen/code_review.hpp"

#include <algorithm>

#include "codegen/codegen_actions.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"
#include "workspace/file_history.hpp"

namespace oak::codegen {

void CodeReview::open(std::filesystem::path file, std::string before, std::string after) {
  // Returns before session_ is touched, so a review already open stays as it is.
  if (before == after) return;
  auto session = std::make_unique<Session>();
  session->file = std::move(file);
  session->before = std::move(before);
  session->after = std::move(after);
  // Diffed only once the texts sit where they stay, since the lines view them.
  session->diff = diff_hunks(session->before, session->after);
  session->decisions.assign(session->diff.hunks.size(), Decision::pending);
  // Moves only the pointer; the session stays at its address and the views in its diff remain
  // valid.
  session_ = std::move(session);
  ++serial_;
}

// These three need an open review, as they use session_ unchecked; pending() and current() answer
// 0 without one.
const std::filesystem::path& CodeReview::file() const { return session_->file; }
const LineDiff& CodeReview::diff() const { return session_->diff; }
const std::vector<CodeReview::Decision>& CodeReview::decisions() const { return session_->decisions; }

std::size_t CodeReview::pending() const {
  if (!session_) return 0;
  return static_cast<std::size_t>(std::count(session_->decisions.begin(), session_->decisions.end(), Decision::pending));
}

std::size_t CodeReview::current() const { return session_ ? session_->current : 0; }

void CodeReview::move(int by) {
  if (!session_ || session_->decisions.empty()) return;
  const auto last = static_cast<long>(session_->decisions.size()) - 1;
  // Signed, so that a negative step cannot wrap: of three hunks with the second current, -5 goes
  // to the first and 5 to the last.
  session_->current = static_cast<std::size_t>(std::clamp(static_cast<long>(session_->current) + by, 0L, last));
}

void CodeReview::set_current(std::size_t hunk) {
  if (session_ && hunk < session_->decisions.size()) session_->current = hunk;
}

std::string CodeReview::decided_text() const {
  if (!session_) return {};
  std::vector<bool> undone;
  // A pending hunk counts like a kept one, since its new text is in the file until undone.
  for (Decision d : session_->decisions) undone.push_back(d == Decision::undone);
  return mix_hunks(session_->before, session_->after, session_->diff.hunks, undone);
}

std::optional<std::size_t> CodeReview::hunk_at(std::size_t offset) const {
  if (!session_) return std::nullopt;
  // Undone hunks before this one moved it by the difference in their lengths.
  std::ptrdiff_t shift = 0;
  for (std::size_t i = 0; i < session_->diff.hunks.size(); ++i) {
    const DiffHunk& h = session_->diff.hunks[i];
    const bool undone = session_->decisions[i] == Decision::undone;
    // after_from counts in the text with nothing undone. If an earlier hunk grew 10 bytes to 30
    // and was undone, shift is -20 and a hunk at 100 now starts at 80.
    const auto start = static_cast<std::ptrdiff_t>(h.after_from) + shift;
    const auto length = static_cast<std::ptrdiff_t>(undone ? h.before_to - h.before_from : h.after_to - h.after_from);
    const auto at = static_cast<std::ptrdiff_t>(offset);
    // A hunk that only deletes has length 0 and matches at its one offset. Where two hunks touch,
    // the earlier wins.
    if (at >= start && at <= start + length) return i;
    if (undone) shift += length - static_cast<std::ptrdiff_t>(h.after_to - h.after_from);
  }
  return std::nullopt;
}

void CodeReview::keep(std::size_t hunk) {
  if (!session_ || hunk >= session_->decisions.size()) return;
  session_->decisions[hunk] = Decision::kept;
  if (pending() == 0) close();
}

void CodeReview::keep_all() {
  if (!session_) return;
  close();
}

Status CodeReview::undo(std::size_t hunk, const std::filesystem::path& history_root, std::vector<Tab>& tabs) {
  // Undoing twice is a success that writes nothing; a kept hunk can still be undone while the
  // review is open.
  if (!session_ || hunk >= session_->decisions.size() || session_->decisions[hunk] == Decision::undone) return Ok{};
  return undo_hunks({hunk}, history_root, tabs);
}

Status CodeReview::undo_all(const std::filesystem::path& history_root, std::vector<Tab>& tabs) {
  if (!session_) return Ok{};
  std::vector<std::size_t> hunks;
  for (std::size_t i = 0; i < session_->decisions.size(); ++i)
    if (session_->decisions[i] == Decision::pending) hunks.push_back(i);
  Status written = hunks.empty() ? Status(Ok{}) : undo_hunks(hunks, history_root, tabs);
  // A failed write leaves the review open with its hunks still pending, so the undo can be tried
  // again.
  if (written) close();
  return written;
}

// Expects an open review and valid indices, which undo() and undo_all() see to. The checks, the
// history record and the write come in that order, and a failure at one step keeps the later ones
// from running.
Status CodeReview::undo_hunks(const std::vector<std::size_t>& hunks, const std::filesystem::path& history_root,
                              std::vector<Tab>& tabs) {
  Session& s = *session_;
  const std::string name = path_display(s.file.filename());
  for (const Tab& tab : tabs)
    if (same_file(tab.path, s.file) && tab.dirty())
      return Error{name + " has unsaved edits in its tab; save or revert them first"};
  const std::string expected = decided_text();
  auto current = read_regular_file(s.file, workspace::FileHistory::kMaxFileBytes);
  if (!current) return Error{name + " could not be read: " + current.error().message};
  // Another hand changed the file: undoing by the old diff would mangle it.
  if (current->more || current->bytes != expected) return Error{name + " changed since the review began; Keep All closes this review"};

  // Worked out on a copy, so a failure below leaves the decisions matching what the file still
  // holds.
  std::vector<Decision> next = s.decisions;
  for (std::size_t i : hunks) next[i] = Decision::undone;
  std::vector<bool> undone;
  for (Decision d : next) undone.push_back(d == Decision::undone);
  const std::string text = mix_hunks(s.before, s.after, s.diff.hunks, undone);

  if (!history_root.empty()) {
    workspace::FileHistory history(history_root);
    // Recorded before the write: if the old text cannot be kept, it is not overwritten.
    if (const Status kept = history.record(s.file, current->bytes); !kept)
      return Error{name + " could not be kept in the history: " + kept.error().message};
  }
  if (const Status written = write_file_atomically(s.file, text); !written)
    return Error{name + " could not be written: " + written.error().message};
  s.decisions = std::move(next);
  take_landed_code(tabs, {s.file, text});
  // close() destroys the session that s refers to, so nothing after this may use s.
  if (pending() == 0) close();
  return Ok{};
}

}  // namespace oak::codegen
