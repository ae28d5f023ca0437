/*
 * Turns caret moves and editing commands into byte-range replacements on the bound string. Editing
 * commands work out a range, its new text and the selection to leave, and pass them to replace(),
 * which records an undo step around apply(). apply() changes the string, its copy in seen_, the
 * line index and the pending closers together; undo() and redo() call it directly, so they record
 * nothing. bind() has to run before other calls once the string may have changed elsewhere,
 * because the offsets in sel_ and lines_ hold only for the text in seen_.
 */
#include "editor/editor_model.hpp"

#include <algorithm>
#include <utility>

#include "util/text.hpp"
#include "util/text_nav.hpp"

namespace oak::editor {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::size_t leading_blanks(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && is_blank(line[n])) ++n;
  return n;
}

// Gives 0 for anything but an opening bracket, which callers use as "not an opener".
char closer_for(char opener) {
  switch (opener) {
    case '{': return '}';
    case '(': return ')';
    case '[': return ']';
    default: return 0;
  }
}

// The characters that bring their partner along when typed.
char typed_partner(char opener) { return opener == '"' ? '"' : closer_for(opener); }

// Every byte of a multi-byte UTF-8 character is 0x80 or above, so a quote after "é" counts as
// following a word without decoding anything.
bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// A partner is added only where it cannot be meant to close something that
// follows: before a blank, a line end, a closing bracket or a separator. A
// quote is not doubled after a word (a suffix, a raw string's `r`) or a
// backslash.
bool pairs_here(std::string_view s, std::size_t at, char opener) {
  if (at < s.size()) {
    const char next = s[at];
    const bool free = next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == ')' ||
                      next == ']' || next == '}' || next == ';' || next == ',';
    if (!free) return false;
  }
  // The check for a preceding quote lets three quotes be typed in a row: the first brings a
  // partner, the second is typed over it, and the third, now after a quote, goes in alone.
  if (opener == '"' && at > 0 && (is_word_byte(s[at - 1]) || s[at - 1] == '\\' || s[at - 1] == '"')) return false;
  return true;
}

}  // namespace

// The pointer is kept until the next call, so the string must outlive whatever is called on the
// model in between.
bool EditorModel::bind(std::string& text) {
  text_ = &text;
  if (text == seen_) return false;
  adopt_external_change();
  return true;
}

// Finds a single changed range by trimming what both texts share at the start and at the end. From
// "abcd" to "aXcd" the prefix is 1 and the suffix 2, so "b" became "X"; two separate changes come
// out as one range spanning both.
void EditorModel::adopt_external_change() {
  const std::string& now = *text_;
  const std::string_view old = seen_;
  std::size_t prefix = 0;
  const std::size_t common = std::min(old.size(), now.size());
  while (prefix < common && old[prefix] == now[prefix]) ++prefix;
  std::size_t suffix = 0;
  // The suffix may use only what the prefix left over. From "aa" to "aaa" the prefix is 2; a
  // suffix of 2 as well would put removed_end before prefix and wrap the unsigned lengths.
  while (suffix < common - prefix && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
    ++suffix;
  // Keep the changed range on character boundaries in both texts.
  while (prefix > 0 && ((prefix < old.size() && is_utf8_continuation(old[prefix])) ||
                        (prefix < now.size() && is_utf8_continuation(now[prefix]))))
    --prefix;
  // From "é" (C3 A9) to "ũ" (C5 A9) the shared last byte gives a suffix of 1, which starts inside
  // a character; it shrinks to 0 and the whole character counts as changed.
  while (suffix > 0 && (is_utf8_continuation(old[old.size() - suffix]) ||
                        is_utf8_continuation(now[now.size() - suffix])))
    --suffix;
  const std::size_t removed_end = old.size() - suffix;
  const std::size_t inserted_len = now.size() - suffix - prefix;

  // Positions before or after the change keep their place; one inside it
  // keeps its line and column as far as the new text has them.
  struct Where {
    std::size_t offset;
    std::size_t line;
    int column;
  };
  // Has to run before lines_.apply_edit() below, while the index still describes the old text.
  const auto locate = [&](std::size_t x) {
    const LineCol lc = lines_.to_line_col(x);
    return Where{x, lc.line, column_of(lines_.line_text(old, lc.line), lc.byte)};
  };
  const Where anchor = locate(sel_.anchor);
  const Where caret = locate(sel_.caret);
  const Selection before = sel_;

  // A copy, because old is a view of seen_, which is overwritten before the undo step is recorded.
  const std::string removed(old.substr(prefix, removed_end - prefix));
  pending_closers_.clear();
  note_changed_from(prefix);
  lines_.apply_edit(now, prefix, removed.size(), inserted_len);
  if (on_edit_) on_edit_(now, prefix, removed.size(), inserted_len);
  // Runs after the index was updated, since offset_at() reads the new text. With 3 bytes replaced
  // by 5 ahead of it, offset 10 becomes 12.
  const auto map = [&](const Where& w) {
    if (w.offset <= prefix) return w.offset;
    if (w.offset >= removed_end) return w.offset - removed.size() + inserted_len;
    return offset_at(w.line, w.column);
  };
  sel_ = {snap_to_cluster(now, map(anchor)), snap_to_cluster(now, map(caret))};
  preferred_column_.reset();

  // The first text a model sees is its starting point, not an edit.
  const bool first_sight = version_ == 0 && seen_.empty() && !history_.can_undo();
  // From here on old no longer shows the old text. first_sight also had to be worked out before
  // this line and the next, as both change what it tests.
  seen_ = now;
  ++version_;
  history_.seal();
  if (!first_sight) {
    history_.record({prefix, removed, now.substr(prefix, inserted_len), before, sel_,
                     EditKind::other});
  }
}

std::string EditorModel::selected_text() const {
  return text_->substr(sel_.lo(), sel_.hi() - sel_.lo());
}

// Keeps the smallest line over several changes until it is taken. Callers run this before updating
// lines_, so pos is looked up in the index of the text before the edit.
void EditorModel::note_changed_from(std::size_t pos) {
  const std::size_t line = lines_.line_of(pos);
  first_changed_line_ = std::min(first_changed_line_.value_or(line), line);
}

// Reading clears the value, so a second reader in the same frame would be told that nothing
// changed.
std::optional<std::size_t> EditorModel::take_first_changed_line() {
  return std::exchange(first_changed_line_, std::nullopt);
}

// The range must lie within the text, and `inserted` must not view text_, because it is read again
// after text_ has changed. sel_ is left alone, so each caller sets it afterwards.
void EditorModel::apply(std::size_t pos, std::size_t len, std::string_view inserted) {
  // A pending partner after the change moves with it; one inside it is gone.
  std::erase_if(pending_closers_, [&](std::size_t& at) {
    // Typing x in `(|)` edits at offset 1 with len 0; the closer, also at 1, counts as after the
    // change and moves to 2.
    if (at >= pos + len) {
      at = at - len + inserted.size();
      return false;
    }
    return at >= pos;
  });
  note_changed_from(pos);
  text_->replace(pos, len, inserted);
  // The same edit goes into seen_, or the next bind() would take the model's own change for one
  // made elsewhere and record it twice.
  seen_.replace(pos, len, inserted);
  lines_.apply_edit(*text_, pos, len, inserted.size());
  // Called when text and line index are new, but before version_ rises and before the caller has
  // set the new selection.
  if (on_edit_) on_edit_(*text_, pos, len, inserted.size());
  ++version_;
}

void EditorModel::replace(std::size_t pos, std::size_t len, std::string_view inserted,
                          Selection after, EditKind kind) {
  // The removed bytes and the current selection are saved before apply() overwrites them; `after`
  // is given in offsets of the new text.
  UndoStep step{pos, text_->substr(pos, len), std::string(inserted), sel_, after, kind};
  apply(pos, len, inserted);
  // Text that joins its neighbours (a combining mark typed before another,
  // a line break deleted before one) can leave a position inside a
  // character; it moves to that character's end.
  const auto snap_forward = [&](std::size_t x) {
    const std::size_t start = snap_to_cluster(*text_, x);
    return start == x ? x : next_cluster(*text_, start);
  };
  // The step stores the snapped selection too, so redo() returns to the same place.
  step.after = sel_ = {snap_forward(after.anchor), snap_forward(after.caret)};
  preferred_column_.reset();
  history_.record(std::move(step));
}

void EditorModel::replace_selection(std::string_view inserted, EditKind kind) {
  const std::size_t pos = sel_.lo();
  const std::size_t end = pos + inserted.size();
  replace(pos, sel_.hi() - pos, inserted, {end, end}, kind);
}

void EditorModel::delete_range(std::size_t from, std::size_t to, EditKind kind) {
  // An empty range records no undo step, as when word_right() has nowhere to go at the end of the
  // text.
  if (from < to) replace(from, to - from, {}, {from, from}, kind);
}

int EditorModel::column_at(std::size_t offset) const {
  const LineCol lc = lines_.to_line_col(offset);
  return column_of(lines_.line_text(*text_, lc.line), lc.byte);
}

std::size_t EditorModel::offset_at(std::size_t line, int column) const {
  // Relies on the index counting at least one line even for an empty text; a count of 0 would
  // wrap.
  line = std::min(line, lines_.line_count() - 1);
  return lines_.line_start(line) + offset_at_column(lines_.line_text(*text_, line), column);
}

// --- Movement ---------------------------------------------------------------

std::size_t EditorModel::word_left(std::size_t from) const {
  const std::string_view s = *text_;
  if (from == 0) return 0;
  const std::size_t ls = lines_.line_start(lines_.line_of(from));
  // At a line start the caret goes back one cluster, onto the line above, instead of a whole word.
  if (from == ls) return prev_cluster(s, from);
  const auto class_before = [&](std::size_t p) { return classify(decode_utf8(s, prev_cluster(s, p)).cp); };
  // First over blanks, then over one run of a single class, never past the line start: from the
  // end of "foo bar  " p goes from 9 to 7, then to 4.
  std::size_t p = from;
  while (p > ls && class_before(p) == CharClass::space) p = prev_cluster(s, p);
  if (p == ls) return p;
  const CharClass run = class_before(p);
  while (p > ls && class_before(p) == run) p = prev_cluster(s, p);
  return p;
}

// Mirrors word_left(), so it stops at the end of a word, not at the start of the next: in "foo
// bar" it goes from 0 to 3, and from 3 to 7.
std::size_t EditorModel::word_right(std::size_t from) const {
  const std::string_view s = *text_;
  if (from >= s.size()) return s.size();
  const std::size_t le = lines_.line_end(s, lines_.line_of(from));
  if (from >= le) return next_cluster(s, from);
  const auto class_at = [&](std::size_t p) { return classify(decode_utf8(s, p).cp); };
  std::size_t p = from;
  while (p < le && class_at(p) == CharClass::space) p = next_cluster(s, p);
  if (p == le) return p;
  const CharClass run = class_at(p);
  while (p < le && class_at(p) == run) p = next_cluster(s, p);
  return p;
}

// The first of several vertical moves fixes the column and later ones reuse it. A caret at column
// 10 that passes through a line of 4 cells lands on 4 there and returns to 10 on a longer line.
std::size_t EditorModel::vertical_target(std::size_t lines_down, bool up) {
  const std::size_t c = sel_.caret;
  const std::size_t line = lines_.line_of(c);
  const int column = preferred_column_.value_or(column_at(c));
  preferred_column_ = column;
  const std::size_t last = lines_.line_count() - 1;
  if (up && line == 0) return 0;
  if (!up && line == last) return text_->size();
  const std::size_t target = up ? (line > lines_down ? line - lines_down : 0)
                                : std::min(last, line + lines_down);
  return offset_at(target, column);
}

void EditorModel::move(Move how, bool extend, std::size_t page_lines) {
  // Any move ends the current undo run, so typing before and after it is undone separately, and
  // closers the model added become ordinary text.
  history_.seal();
  pending_closers_.clear();
  const std::string_view s = *text_;
  const std::size_t c = sel_.caret;
  // With 2..5 selected, a plain left goes to 2 and a plain right to 5, without a further step.
  const bool collapse = !extend && !sel_.empty();
  std::size_t target = c;
  bool vertical = false;
  switch (how) {
    case Move::char_left: target = collapse ? sel_.lo() : prev_cluster(s, c); break;
    case Move::char_right: target = collapse ? sel_.hi() : next_cluster(s, c); break;
    case Move::word_left: target = word_left(c); break;
    case Move::word_right: target = word_right(c); break;
    case Move::line_up: target = vertical_target(1, true); vertical = true; break;
    case Move::line_down: target = vertical_target(1, false); vertical = true; break;
    // A view that reports 0 lines still moves by one.
    case Move::page_up: target = vertical_target(std::max<std::size_t>(page_lines, 1), true); vertical = true; break;
    case Move::page_down: target = vertical_target(std::max<std::size_t>(page_lines, 1), false); vertical = true; break;
    case Move::home: {
      const std::size_t line = lines_.line_of(c);
      const std::size_t ls = lines_.line_start(line);
      // A mark after the last blank makes that blank part of a character.
      const std::size_t first_text = snap_to_cluster(s, ls + leading_blanks(lines_.line_text(s, line)));
      // Home alternates: with four blanks before the text it goes to offset 4 of the line, then to
      // 0, then to 4 again.
      target = c == first_text ? ls : first_text;
      break;
    }
    case Move::end: target = lines_.line_end(s, lines_.line_of(c)); break;
    case Move::doc_start: target = 0; break;
    case Move::doc_end: target = s.size(); break;
  }
  if (!vertical) preferred_column_.reset();
  sel_.caret = target;
  if (!extend) sel_.anchor = target;
}

void EditorModel::set_caret(std::size_t offset, bool extend) {
  history_.seal();
  pending_closers_.clear();
  preferred_column_.reset();
  sel_.caret = snap_to_cluster(*text_, offset);
  if (!extend) sel_.anchor = sel_.caret;
}

void EditorModel::set_selection(std::size_t anchor, std::size_t caret) {
  history_.seal();
  pending_closers_.clear();
  preferred_column_.reset();
  sel_ = {snap_to_cluster(*text_, anchor), snap_to_cluster(*text_, caret)};
}

void EditorModel::select_word_at(std::size_t offset) {
  const std::string_view s = *text_;
  offset = snap_to_cluster(s, offset);
  const std::size_t line = lines_.line_of(offset);
  const std::size_t ls = lines_.line_start(line);
  const std::size_t le = lines_.line_end(s, line);
  // At the end of a line the character before it decides, so the last word can still be selected
  // from there.
  const std::size_t probe = offset >= le && offset > ls ? prev_cluster(s, offset) : offset;
  // Holds on an empty line, where there is no run to select and just the caret is placed.
  if (probe >= le) {
    set_caret(offset, false);
    return;
  }
  const auto class_at = [&](std::size_t p) { return classify(decode_utf8(s, p).cp); };
  const CharClass run = class_at(probe);
  std::size_t a = probe;
  while (a > ls && class_at(prev_cluster(s, a)) == run) a = prev_cluster(s, a);
  std::size_t b = next_cluster(s, probe);
  while (b < le && class_at(b) == run) b = next_cluster(s, b);
  set_selection(a, b);
}

void EditorModel::select_all() { set_selection(0, text_->size()); }

// --- Editing ----------------------------------------------------------------

void EditorModel::type_text(std::string_view typed) {
  // Characters that pair are taken one by one (several may arrive in one
  // frame); an ASCII byte never lies inside a longer UTF-8 character.
  std::size_t run = 0;
  // For "ab(c" the loop inserts "ab", hands the bracket to type_paired(), and the rest goes in as
  // "c" after the loop, between the brackets if a partner was added.
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    if (!typed_partner(c) && c != ')' && c != ']' && c != '}') continue;
    if (i > run) replace_selection(typed.substr(run, i - run), EditKind::typing);
    // False means the character was not handled and goes in as plain text.
    if (!type_paired(c)) replace_selection(typed.substr(i, 1), EditKind::typing);
    run = i + 1;
  }
  if (run < typed.size()) replace_selection(typed.substr(run), EditKind::typing);
}

bool EditorModel::closer_pending_at(std::size_t offset) const {
  return std::find(pending_closers_.begin(), pending_closers_.end(), offset) != pending_closers_.end();
}

// Typing over comes first because a quote is both opener and closer; tested later, it would wrap
// or pair again. A closing bracket that is not typed over has no partner and returns false.
bool EditorModel::type_paired(char c) {
  const std::string_view s = *text_;
  const std::size_t at = sel_.caret;
  if (sel_.empty() && at < s.size() && s[at] == c && closer_pending_at(at)) {
    // No text changes here. Forgetting the closer makes a second `)` insert a new one.
    std::erase(pending_closers_, at);
    history_.seal();
    preferred_column_.reset();
    sel_ = {at + 1, at + 1};
    return true;
  }
  const char partner = typed_partner(c);
  if (!partner) return false;
  history_.seal();
  if (!sel_.empty()) {
    const std::size_t lo = sel_.lo();
    const std::size_t hi = sel_.hi();
    std::string wrapped(1, c);
    wrapped.append(s.substr(lo, hi - lo));
    wrapped += partner;
    // With "ab" selected at 3..5, "(ab)" fills 3..7 and 4..6 stays selected, so another opener can
    // wrap it again.
    replace(lo, hi - lo, wrapped, {lo + 1, hi + 1}, EditKind::other);
  } else {
    if (!pairs_here(s, at, c)) return false;
    replace(at, 0, std::string{c, partner}, {at + 1, at + 1}, EditKind::other);
    // Added after replace(), because apply() would otherwise shift the new entry by the two
    // inserted bytes.
    pending_closers_.push_back(at + 1);
  }
  history_.seal();
  return true;
}

void EditorModel::paste(std::string_view pasted) {
  // Pasting nothing over a selection still deletes it.
  if (pasted.empty() && sel_.empty()) return;
  history_.seal();
  replace_selection(pasted, EditKind::other);
}

void EditorModel::newline() {
  const std::string_view s = *text_;
  const std::size_t lo = sel_.lo();
  const std::size_t hi = sel_.hi();
  const std::size_t line = lines_.line_of(lo);
  const std::size_t ls = lines_.line_start(line);
  const std::string_view head = s.substr(ls, lo - ls);
  // Only blanks before the caret are copied. With the caret after two of four blanks, two are
  // inserted and the two behind the caret follow, so the text keeps its depth.
  const std::string indent(head.substr(0, leading_blanks(head)));

  std::string_view before = head;
  while (!before.empty() && is_blank(before.back())) before.remove_suffix(1);
  const std::size_t hi_line_end = lines_.line_end(s, lines_.line_of(hi));
  std::string_view after = s.substr(hi, hi_line_end - hi);
  after.remove_prefix(leading_blanks(after));
  // Uses closer_for(), so a quote before the caret does not deepen the indentation.
  const char opener = before.empty() ? 0 : closer_for(before.back()) ? before.back() : 0;

  // The file's own line-ending style, as its first line shows it.
  std::string eol = "\n";
  if (const std::size_t second = next_line_start(s, 0); second != std::string_view::npos) {
    // `second` is just past the first line break: in "ab\r\nc" it is 4, with '\n' at 3 and '\r' at
    // 2. Text without a break gets "\n".
    if (s[second - 1] == '\r') eol = "\r";
    else if (second >= 2 && s[second - 2] == '\r') eol = "\r\n";
  }
  std::string inserted = eol + indent;
  if (opener) inserted += tab_indent_ ? std::string("\t") : std::string(kTabCells, ' ');
  // Measured before the closer's own line is added, so Enter in `{|}` leaves the caret on the
  // deeper line in the middle.
  const std::size_t caret = lo + inserted.size();
  if (opener && !after.empty() && after.front() == closer_for(opener)) inserted += eol + indent;

  history_.seal();
  replace(lo, hi - lo, inserted, {caret, caret}, EditKind::other);
}

void EditorModel::indent() {
  if (lines_.line_of(sel_.lo()) != lines_.line_of(sel_.hi())) {
    reindent_lines(true);
    return;
  }
  const int column = column_at(sel_.lo());
  history_.seal();
  // With four cells to a stop, column 6 gets 4 - 6 % 4 = 2 spaces and column 8 gets 4.
  replace_selection(tab_indent_ ? std::string("\t") : std::string(kTabCells - column % kTabCells, ' '),
                    EditKind::other);
}

void EditorModel::outdent() { reindent_lines(false); }

void EditorModel::reindent_lines(bool deeper) {
  const std::string_view s = *text_;
  const std::size_t first = lines_.line_of(sel_.lo());
  std::size_t last = lines_.line_of(sel_.hi());
  // A selection that ends at the very start of a line does not count that line as touched.
  if (last > first && sel_.hi() == lines_.line_start(last)) --last;

  const std::size_t block_start = lines_.line_start(first);
  const std::size_t block_end = lines_.line_end(s, last);
  std::string block;
  block.reserve(block_end - block_start + (last - first + 1) * kTabCells);
  // Where each selection end lands: same line, column shifted by the change.
  std::size_t new_anchor = sel_.anchor;
  std::size_t new_caret = sel_.caret;
  for (std::size_t line = first; line <= last; ++line) {
    const std::size_t ls = lines_.line_start(line);
    const std::string_view content = lines_.line_text(s, line);
    const std::size_t new_ls = block_start + block.size();
    std::size_t added = 0;
    std::size_t dropped = 0;
    if (deeper) {
      // Empty lines stay empty rather than gaining trailing blanks.
      if (!content.empty()) added = tab_indent_ ? 1 : kTabCells;
    } else if (!content.empty() && content.front() == '\t') {
      dropped = 1;
    } else {
      // A line with fewer spaces than one level loses those it has.
      while (dropped < static_cast<std::size_t>(kTabCells) && dropped < content.size() &&
             content[dropped] == ' ')
        ++dropped;
    }
    block.append(added, tab_indent_ ? '\t' : ' ');
    block.append(content.substr(dropped));
    const auto shift = [&](std::size_t& x) {
      if (x < ls || x > ls + content.size()) return;
      const std::size_t col = x - ls;
      if (deeper) {
        x = new_ls + (col == 0 ? 0 : col + added);
      } else {
        x = new_ls + (col > dropped ? col - dropped : 0);
      }
    };
    shift(new_anchor);
    shift(new_caret);
    // Each break is copied as it stands, so mixed line endings survive; the last line's break lies
    // outside the block.
    if (line < last) block.append(s.substr(ls + content.size(), lines_.line_start(line + 1) - ls - content.size()));
  }
  // Taking a level from lines that have none leaves no undo step.
  if (std::string_view(block) == s.substr(block_start, block_end - block_start)) return;
  const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(block.size()) -
                               static_cast<std::ptrdiff_t>(block_end - block_start);
  // Ends beyond the block (a selection ending at the start of the next line).
  if (sel_.anchor > block_end) new_anchor = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(sel_.anchor) + delta);
  if (sel_.caret > block_end) new_caret = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(sel_.caret) + delta);
  history_.seal();
  replace(block_start, block_end - block_start, block, {new_anchor, new_caret}, EditKind::other);
}

void EditorModel::backspace(bool word) {
  if (!sel_.empty()) {
    delete_range(sel_.lo(), sel_.hi(), EditKind::delete_back);
    return;
  }
  const std::size_t c = sel_.caret;
  if (c == 0) return;
  // In `(x|)` the closer is still pending, but x has no partner, so only x goes; the next
  // Backspace, in `(|)`, takes both brackets.
  if (!word && c < text_->size() && closer_pending_at(c) && typed_partner((*text_)[c - 1]) == (*text_)[c]) {
    history_.seal();
    replace(c - 1, 2, {}, {c - 1, c - 1}, EditKind::other);
    history_.seal();
    return;
  }
  std::size_t from;
  const std::size_t ls = lines_.line_start(lines_.line_of(c));
  // With four cells to a stop, 6 leading spaces lose (6 - 1) % 4 + 1 = 2, and 8 lose 4. A TAB in
  // the head leads to the single-character case.
  const std::string_view head = std::string_view(*text_).substr(ls, c - ls);
  if (word) {
    from = word_left(c);
  } else if (!head.empty() && head.find_first_not_of(' ') == std::string_view::npos) {
    // In the indentation: back to the previous tab stop.
    from = c - ((head.size() - 1) % kTabCells + 1);
  } else {
    from = prev_cluster(*text_, c);
  }
  delete_range(from, c, EditKind::delete_back);
}

void EditorModel::delete_forward(bool word) {
  if (!sel_.empty()) {
    delete_range(sel_.lo(), sel_.hi(), EditKind::delete_forward);
    return;
  }
  const std::size_t c = sel_.caret;
  delete_range(c, word ? word_right(c) : next_cluster(*text_, c), EditKind::delete_forward);
}

std::string EditorModel::cut() {
  std::string out = selected_text();
  if (!out.empty()) {
    history_.seal();
    replace_selection({}, EditKind::other);
  }
  return out;
}

void EditorModel::replace_range(std::size_t pos, std::size_t len, std::string_view inserted,
                                Selection after) {
  // pos is clamped first so that the subtraction below cannot wrap: in 10 bytes, pos 8 with len 5
  // leaves len 2.
  pos = std::min(pos, text_->size());
  len = std::min(len, text_->size() - pos);
  if (len == 0 && inserted.empty()) return;
  const std::size_t new_size = text_->size() - len + inserted.size();
  after = {std::min(after.anchor, new_size), std::min(after.caret, new_size)};
  history_.seal();
  replace(pos, len, inserted, after, EditKind::other);
  history_.seal();
}

bool EditorModel::undo() {
  const std::optional<UndoStep> step = history_.take_undo();
  if (!step) return false;
  pending_closers_.clear();
  // Swaps the inserted text for the removed one. The offsets fit because bind() records changes
  // made elsewhere as steps too.
  apply(step->pos, step->inserted.size(), step->removed);
  sel_ = step->before;
  preferred_column_.reset();
  return true;
}

bool EditorModel::redo() {
  const std::optional<UndoStep> step = history_.take_redo();
  if (!step) return false;
  pending_closers_.clear();
  apply(step->pos, step->removed.size(), step->inserted);
  sel_ = step->after;
  preferred_column_.reset();
  return true;
}

bool indents_with_tabs(const std::filesystem::path& path, std::string_view text) {
  const std::string name = path.filename().string();
  if (name == "Makefile" || name == "makefile" || name == "GNUmakefile" || path.extension() == ".mk") return true;
  // Only the first byte of each line counts, so a comment line starting with " *" counts as
  // spaced.
  std::size_t tabbed = 0, spaced = 0;
  for (std::size_t start = 0; start < text.size();) {
    if (text[start] == '\t') ++tabbed;
    if (text[start] == ' ') ++spaced;
    const std::size_t next = next_line_start(text, start);
    if (next == std::string_view::npos) break;
    start = next;
  }
  // A tie, or text with no indentation at all, means spaces.
  return tabbed > spaced;
}

}  // namespace oak::editor
