#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/line_index.hpp"
#include "editor/undo_history.hpp"

namespace oak::editor {

// Caret, selection and undo history of one buffer. The model does not own
// the text: it edits the string it is bound to (a tab's text) in place, so
// every edit is in the tab at once.
class EditorModel {
 public:
  enum class Move {
    char_left, char_right, word_left, word_right, line_up, line_down,
    home, end, page_up, page_down, doc_start, doc_end,
  };

  // Binds the model to `text` for this frame. When the text is not what the
  // model last left (another tab's model, a paste from the menu, Save's
  // formatting, a reload), the difference is taken as one undoable step and
  // caret and selection are carried over it. Returns true in that case.
  bool bind(std::string& text);

  const std::string& text() const { return *text_; }
  const LineIndex& lines() const { return lines_; }
  Selection selection() const { return sel_; }
  std::size_t caret() const { return sel_.caret; }
  std::string selected_text() const;

  // Movement; `extend` keeps the anchor (Shift held). `page_lines` is how
  // many lines Page Up/Down travel.
  void move(Move how, bool extend, std::size_t page_lines = 20);
  // Puts the caret at `offset` (snapped to a character boundary).
  void set_caret(std::size_t offset, bool extend);
  void set_selection(std::size_t anchor, std::size_t caret);
  // Selects the word, run of blanks or run of punctuation at `offset`.
  void select_word_at(std::size_t offset);
  void select_all();

  // Editing. Each replaces the selection, if any.
  // Typing `(`, `[`, `{` or `"` before a blank, a line end or a closing
  // bracket adds its partner, one undo step for the pair; the partner is
  // typed over when its character comes next, and Backspace right after
  // the opener takes both. With a selection, the pair wraps it.
  void type_text(std::string_view typed);
  void paste(std::string_view pasted);
  // Line break keeping the current line's indentation (one level deeper
  // after an opening bracket) and its line-ending style.
  void newline();
  // Tab: spaces up to the next tab stop (a TAB byte in a file indented
  // with tabs), or one level more on every line a multi-line selection
  // touches. Shift+Tab takes one level away.
  void indent();
  void outdent();
  // `word`: up to the previous / next word boundary (Ctrl held).
  void backspace(bool word = false);
  void delete_forward(bool word = false);
  std::string cut();
  // Replaces bytes [pos, pos + len) (clamped to the text) with `inserted` as
  // one undoable step, never merged with typing, and leaves the selection at
  // `after`, given in the new text.
  void replace_range(std::size_t pos, std::size_t len, std::string_view inserted, Selection after);

  bool undo();
  bool redo();
  bool can_undo() const { return history_.can_undo(); }
  bool can_redo() const { return history_.can_redo(); }

  // The first line touched by any change since the last call, for caches
  // that recompute from there; none when nothing changed.
  std::optional<std::size_t> take_first_changed_line();
  // Increases with every change of the text.
  std::uint64_t version() const { return version_; }

  // Told of every change of the text, typed or adopted by bind(), with the
  // text after it, in which [pos, pos + removed) of the text before was
  // replaced by `inserted` bytes; for what keeps places in the text.
  using EditListener = std::function<void(std::string_view text, std::size_t pos, std::size_t removed,
                                          std::size_t inserted)>;
  void set_edit_listener(EditListener listener) { on_edit_ = std::move(listener); }

  // Whether a level of indentation is a TAB byte rather than spaces.
  void set_tab_indent(bool tabs) { tab_indent_ = tabs; }
  bool tab_indent() const { return tab_indent_; }

  // Column (in cells) of a byte offset within its line.
  int column_at(std::size_t offset) const;
  // Offset nearest to (line, column in cells), line clamped to the text.
  std::size_t offset_at(std::size_t line, int column) const;

 private:
  void replace(std::size_t pos, std::size_t len, std::string_view inserted, Selection after,
               EditKind kind);
  void apply(std::size_t pos, std::size_t len, std::string_view inserted);
  void replace_selection(std::string_view inserted, EditKind kind);
  void delete_range(std::size_t from, std::size_t to, EditKind kind);
  void adopt_external_change();
  std::size_t word_left(std::size_t from) const;
  std::size_t word_right(std::size_t from) const;
  std::size_t vertical_target(std::size_t lines_down, bool up);
  void reindent_lines(bool deeper);
  void note_changed_from(std::size_t pos);
  bool type_paired(char c);
  bool closer_pending_at(std::size_t offset) const;

  std::string empty_;
  std::string* text_ = &empty_;
  std::string seen_;  // the text as this model last left it
  LineIndex lines_;
  Selection sel_;
  std::optional<int> preferred_column_;
  UndoHistory history_;
  std::optional<std::size_t> first_changed_line_;
  std::uint64_t version_ = 0;
  EditListener on_edit_;
  bool tab_indent_ = false;
  // Partners the model added itself and the caret has not left since, by
  // offset; only these are typed over or deleted with their opener.
  std::vector<std::size_t> pending_closers_;
};

// Whether `path` with `text` is indented with tabs: Makefiles and .mk files
// always, others when most of their indented lines start with a TAB.
bool indents_with_tabs(const std::filesystem::path& path, std::string_view text);

}  // namespace oak::editor
