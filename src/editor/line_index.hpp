#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace oak::editor {

struct LineCol {
  std::size_t line = 0;
  std::size_t byte = 0;  // byte offset inside the line
  friend bool operator==(const LineCol&, const LineCol&) = default;
};

// Start offsets of the editor's lines (every LF begins a line, so a text
// ending in LF has an empty last line for the caret to stand on). Kept in
// step with edits instead of being rebuilt per frame.
class LineIndex {
 public:
  LineIndex() = default;
  explicit LineIndex(std::string_view text) { rebuild(text); }

  void rebuild(std::string_view text);

  // After `text` had [pos, pos + removed) replaced by `inserted`; `text` is
  // the text after the edit.
  void apply_edit(std::string_view text, std::size_t pos, std::size_t removed,
                  std::size_t inserted);

  std::size_t line_count() const { return starts_.size(); }
  std::size_t line_start(std::size_t line) const { return starts_[line]; }
  // End of the line's content: before its LF, and before a CR that precedes it.
  std::size_t line_end(std::string_view text, std::size_t line) const;
  std::string_view line_text(std::string_view text, std::size_t line) const {
    return text.substr(line_start(line), line_end(text, line) - line_start(line));
  }

  std::size_t line_of(std::size_t offset) const;
  LineCol to_line_col(std::size_t offset) const;
  std::size_t to_offset(LineCol lc) const { return starts_[lc.line] + lc.byte; }

 private:
  std::vector<std::size_t> starts_{0};
};

}  // namespace oak::editor
