#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/tab.hpp"
#include "util/line_diff.hpp"
#include "util/result.hpp"

namespace oak::codegen {

// A generated change to a file, hunk by hunk, while the user decides on it.
class CodeReview {
 public:
  enum class Decision { pending, kept, undone };

  // Starts a review of `file` going from `before` to `after`; one already
  // open is dropped, its decisions having been written as they were made.
  // An unchanged file opens none.
  void open(std::filesystem::path file, std::string before, std::string after);
  void close() { session_.reset(); }

  bool is_open() const { return session_ != nullptr; }
  // Counts the reviews opened, so a view can tell a new one from the last.
  std::uint64_t serial() const { return serial_; }
  const std::filesystem::path& file() const;
  const LineDiff& diff() const;
  const std::vector<Decision>& decisions() const;
  std::size_t pending() const;

  // The hunk the keyboard acts on; moves stop at the ends.
  std::size_t current() const;
  void move(int by);
  void set_current(std::size_t hunk);

  // The hunk whose bytes in decided_text() hold `offset` (its ends
  // included, so a caret just after a changed line counts), if any.
  std::optional<std::size_t> hunk_at(std::size_t offset) const;

  // What the file holds after the decisions taken so far.
  std::string decided_text() const;

  void keep(std::size_t hunk);
  // Gives the hunk back what the file held before: the file's current text
  // is kept in the history under `history_root` (unless that is empty), the
  // new text is written whole (temporary, rename), and open tabs take it as
  // one undoable edit. Refused, with nothing written, when the file no
  // longer holds what the review expects or a tab of it has unsaved edits.
  Status undo(std::size_t hunk, const std::filesystem::path& history_root, std::vector<Tab>& tabs);
  // The pending hunks kept, or undone in one write; either closes the review.
  void keep_all();
  Status undo_all(const std::filesystem::path& history_root, std::vector<Tab>& tabs);

 private:
  Status undo_hunks(const std::vector<std::size_t>& hunks, const std::filesystem::path& history_root,
                    std::vector<Tab>& tabs);

  struct Session {
    std::filesystem::path file;
    std::string before, after;  // the diff's lines view these
    LineDiff diff;
    std::vector<Decision> decisions;
    std::size_t current = 0;
  };
  std::unique_ptr<Session> session_;
  std::uint64_t serial_ = 0;
};

}  // namespace oak::codegen
