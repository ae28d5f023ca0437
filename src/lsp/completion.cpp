/*
 * Turns a server's completion answer into items, ranks them against the typed word, and works out
 * the buffer edits for the one accepted. parse_completion() fills gaps from the label, so that
 * filter_completions() can match on filter_text and accept_completion() can insert insert_text
 * without checking for blanks. filter_completions() returns indices into the caller's vector,
 * which hold only while that vector keeps its order. Nothing is kept between calls.
 */
#include "lsp/completion.hpp"

#include <algorithm>
#include <cctype>

#include "lsp/snippet.hpp"

namespace oak::lsp {
namespace {

std::optional<CompletionItem> parse_item(JsonView j) {
  if (!j.is_object()) return std::nullopt;
  CompletionItem item;
  item.label = j.value("label", "");
  // Some servers lead a label with a blank or a bullet (clangd: "•" for an
  // item that adds an #include); the list shows the name.
  while (!item.label.empty() && item.label.front() == ' ') item.label.erase(0, 1);
  // The bullet is three bytes long in UTF-8. Stripping comes before the fallbacks below, so those
  // take the cleaned label.
  if (item.label.rfind("\xE2\x80\xA2", 0) == 0) item.label.erase(0, 3);
  if (item.label.empty()) return std::nullopt;
  item.detail = j.value("detail", "");
  item.kind = j.value("kind", item.kind);
  item.filter_text = j.value("filterText", "");
  if (item.filter_text.empty()) item.filter_text = item.label;
  item.sort_text = j.value("sortText", "");
  if (item.sort_text.empty()) item.sort_text = item.label;
  item.insert_text = j.value("insertText", "");
  if (item.insert_text.empty()) item.insert_text = item.label;
  // In the protocol 2 means snippet and 1 plain text, which is also assumed when the field is
  // missing.
  item.snippet = j.value("insertTextFormat", 1) == 2;
  item.preselect = j.value("preselect", false);
  if (const JsonView edit = j["textEdit"]; !edit.absent()) {
    // An insert-or-replace edit is taken as an insert: the word after the
    // caret stays.
    item.edit = edit.contains("insert") ? parse_text_edit(edit, "insert") : parse_text_edit(edit);
  }
  for (const JsonView e : j["additionalTextEdits"])
    if (auto parsed = parse_text_edit(e)) item.additional_edits.push_back(std::move(*parsed));
  return item;
}

// The cast matters: std::tolower and std::isupper are undefined for negative char values, which
// UTF-8 bytes can be.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool is_upper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
// Bytes with the high bit set count as identifier characters, so a UTF-8 letter is never cut in
// the middle.
bool is_ident(char c) {
  return c == '_' || std::isalnum(static_cast<unsigned char>(c)) != 0 || (static_cast<unsigned char>(c) & 0x80) != 0;
}

// In "fooBar" the B starts a part and in "foo_bar" the b does; in "HTTPServer" the S does not,
// because it follows another capital.
bool starts_part(std::string_view word, std::size_t i) {
  if (i == 0) return true;
  const char before = word[i - 1];
  return !is_ident(before) || before == '_' || (is_upper(word[i]) && !is_upper(before));
}

}  // namespace

// A null answer has no items and gives an empty, complete list. Entries that are not objects or
// have no label are dropped.
CompletionList parse_completion(JsonView result) {
  CompletionList list;
  list.incomplete = result.value("isIncomplete", false);
  const JsonView items = result.is_object() ? result["items"] : result;
  list.items.reserve(items.size());
  for (const JsonView j : items)
    if (auto item = parse_item(j)) list.items.push_back(std::move(*item));
  return list;
}

std::optional<int> match_score(std::string_view typed, std::string_view word) {
  // Before anything is typed every item matches with 0, so the order comes from the sort text
  // alone.
  if (typed.empty()) return 0;
  // Greedy from each place the first character may start; the best wins.
  std::optional<int> best;
  for (std::size_t first = 0; first < word.size(); ++first) {
    if (lower(word[first]) != lower(typed[0]) || !starts_part(word, first)) continue;
    // "gb" against "getBar": 100 for the start, 8 + 1 for g (part start, same case), 8 for B (part
    // start, other case), less 4 / 4 for length, makes 116.
    int score = first == 0 ? 100 : 40;
    std::size_t w = first;
    std::size_t t = 0;
    bool run = false;
    while (t < typed.size() && w < word.size()) {
      if (lower(word[w]) == lower(typed[t])) {
        // A run is tested first, so a character that continues a run at a part start earns 10, not
        // 18.
        score += run ? 10 : (starts_part(word, w) ? 8 : 1);
        if (word[w] == typed[t]) score += 1;
        run = true;
        ++t;
      } else {
        run = false;
      }
      ++w;
    }
    if (t < typed.size()) continue;
    // Each typed character used up one of the word's, so the unsigned difference cannot wrap. Up
    // to three extra characters cost nothing.
    score -= static_cast<int>(word.size() - typed.size()) / 4;  // shorter words first among equals
    if (!best || score > *best) best = score;
  }
  return best;
}

std::vector<std::size_t> filter_completions(const std::vector<CompletionItem>& items, std::string_view typed) {
  struct Hit {
    std::size_t index;
    int score;
  };
  std::vector<Hit> hits;
  for (std::size_t k = 0; k < items.size(); ++k)
    if (const auto s = match_score(typed, items[k].filter_text)) hits.push_back({k, *s});
  // The sort is stable, so items equal in score, sort text and label stay in the order the server
  // sent them.
  std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
    if (a.score != b.score) return a.score > b.score;
    const CompletionItem& x = items[a.index];
    const CompletionItem& y = items[b.index];
    if (x.sort_text != y.sort_text) return x.sort_text < y.sort_text;
    return x.label < y.label;
  });
  std::vector<std::size_t> out;
  out.reserve(hits.size());
  for (const Hit& h : hits) out.push_back(h.index);
  return out;
}

// Returns the caret itself when no identifier ends there. In "foo.ba" with the caret at 6 the
// result is 4.
std::size_t word_start_before(std::string_view text, std::size_t caret) {
  caret = std::min(caret, text.size());
  std::size_t at = caret;
  while (at > 0 && is_ident(text[at - 1])) --at;
  return at;
}

Result<CompletionChange> accept_completion(const CompletionItem& item, std::string_view text, std::size_t asked_at,
                                           std::size_t caret, Encoding encoding) {
  const editor::LineIndex lines(text);
  std::size_t begin = word_start_before(text, caret);
  std::size_t end = caret;
  if (item.edit) {
    // The range was made for the text at asked_at but is looked up in the present text. Asked at 5
    // with range 3 to 5 and three bytes typed since, the caret is at 8 and end grows from 5 to 8.
    begin = to_offset(text, lines, item.edit->range.start, encoding);
    end = to_offset(text, lines, item.edit->range.end, encoding);
    // Typed after the question: the edit's range grows with it.
    if (end >= asked_at && caret >= asked_at) end += caret - asked_at;
    end = std::min(end, text.size());
    if (begin > end) return Error{"the completion's edit ends before it begins"};
  }
  const std::string& raw = item.edit ? item.edit->new_text : item.insert_text;
  ExpandedSnippet expanded;
  if (item.snippet) {
    expanded = expand_snippet(raw);
  } else {
    expanded.text = raw;
    // Plain text leaves the caret right behind what was inserted.
    expanded.final_stop = raw.size();
  }

  auto extra = to_byte_edits(text, item.additional_edits, encoding);
  if (!extra) return extra.error();
  CompletionChange change;
  std::ptrdiff_t shift = 0;  // of the edits placed before the main one
  bool placed = false;
  // This needs the additional edits in text order; the main edit is slotted in before the first
  // one that starts at or after its end.
  for (ByteEdit& e : *extra) {
    // Edits may touch the main one: ending at begin or starting at end is no overlap.
    if (e.end > begin && e.begin < end) return Error{"an additional edit overlaps the completion"};
    if (!placed && e.begin >= end) {
      change.edits.push_back({begin, end, expanded.text});
      placed = true;
    }
    // The sizes are read before the edit is moved away below. The shift is signed because an edit
    // may remove more than it adds.
    if (!placed) shift += static_cast<std::ptrdiff_t>(e.text.size()) - static_cast<std::ptrdiff_t>(e.end - e.begin);
    change.edits.push_back(std::move(e));
  }
  if (!placed) change.edits.push_back({begin, end, expanded.text});
  // The selection is in offsets of the finished text: with begin at 50 and a 20-byte import
  // inserted above, the completion starts at 70.
  const std::size_t at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(begin) + shift);
  if (expanded.first_stop)
    change.after = {at + expanded.first_stop->begin, at + expanded.first_stop->end};
  else
    change.after = {at + expanded.final_stop, at + expanded.final_stop};
  return change;
}

}  // namespace oak::lsp
