/*
 * Turns the text edits of a server's answer into byte edits and applies them to a string or an
 * editor buffer. The parsers drop malformed JSON, then to_byte_edits changes line and character
 * positions to offsets, sorts them and refuses overlaps. The functions after it rely on that order
 * and on offsets that all refer to the text before the first edit.
 */
#include "lsp/text_edits.hpp"

#include <algorithm>


#include "editor/editor_model.hpp"

namespace oak::lsp {

std::optional<Position> parse_position(JsonView j) {
  const JsonView line = j["line"];
  const JsonView character = j["character"];
  // Checked before the casts, so a negative number cannot turn into a huge line or character.
  if (!line.is_number_unsigned() || !character.is_number_unsigned()) return std::nullopt;
  return Position{static_cast<std::size_t>(line.unsigned_integer()), static_cast<std::size_t>(character.unsigned_integer())};
}

std::optional<Range> parse_range(JsonView j) {
  const auto start = parse_position(j["start"]);
  const auto end = parse_position(j["end"]);
  if (!start || !end) return std::nullopt;
  return Range{*start, *end};
}

std::optional<TextEdit> parse_text_edit(JsonView j, std::string_view range_key) {
  const JsonView text = j["newText"];
  if (!text.is_string()) return std::nullopt;
  const auto r = parse_range(j[range_key]);
  if (!r) return std::nullopt;
  return TextEdit{*r, text.string()};
}

Result<std::vector<ByteEdit>> to_byte_edits(std::string_view text, const std::vector<TextEdit>& edits,
                                            Encoding encoding) {
  const editor::LineIndex lines(text);
  std::vector<ByteEdit> out;
  out.reserve(edits.size());
  for (const TextEdit& e : edits) {
    const std::size_t begin = to_offset(text, lines, e.range.start, encoding);
    const std::size_t end = to_offset(text, lines, e.range.end, encoding);
    // The later steps subtract begin from end as unsigned numbers, so a reversed range has to stop
    // here.
    if (end < begin) return Error{"an edit ends before it begins"};
    out.push_back({begin, end, e.new_text});
  }
  std::stable_sort(out.begin(), out.end(), [](const ByteEdit& a, const ByteEdit& b) { return a.begin < b.begin; });
  // Edits that only touch pass: [2,5) and [5,7) are fine, while [2,5) and [4,7) are refused.
  for (std::size_t k = 1; k < out.size(); ++k)
    if (out[k].begin < out[k - 1].end) return Error{"two edits overlap"};
  return out;
}

// Copies the untouched text between edits and puts each replacement in its gap: "abcdef" with
// [1,3) to "X" and an insert of "Y" at 4 gives "aXdYef". Unsorted edits would make `e.begin - at`
// wrap around.
std::string apply_byte_edits(std::string_view text, const std::vector<ByteEdit>& sorted) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (const ByteEdit& e : sorted) {
    out.append(text.substr(at, e.begin - at));
    out.append(e.text);
    at = e.end;
  }
  out.append(text.substr(at));
  return out;
}

// Sums the growth of the edits that end at or before the offset. With [2,4) replaced by five
// characters, 10 becomes 13, 3 becomes 7 and 2 stays 2.
std::size_t map_offset(std::size_t offset, const std::vector<ByteEdit>& sorted) {
  std::ptrdiff_t shift = 0;
  for (const ByteEdit& e : sorted) {
    const auto moved = [&](std::size_t x) { return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(x) + shift); };
    // An insert at the place pushes it along, as typing there would.
    if (e.end <= offset) {
      shift += static_cast<std::ptrdiff_t>(e.text.size()) - static_cast<std::ptrdiff_t>(e.end - e.begin);
      continue;
    }
    if (e.begin < offset) return moved(e.begin) + e.text.size();
    break;
  }
  return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + shift);
}

void apply_to_model(editor::EditorModel& model, const std::vector<ByteEdit>& sorted,
                    std::optional<editor::Selection> after) {
  if (sorted.empty()) return;
  const std::string& text = model.text();
  const std::size_t lo = sorted.front().begin;
  std::size_t hi = 0;
  for (const ByteEdit& e : sorted) hi = std::max(hi, e.end);
  // One replacement of the span they cover keeps them one undo step.
  std::vector<ByteEdit> local = sorted;
  // The edits now count from the start of the cut-out span, not of the whole text.
  for (ByteEdit& e : local) {
    e.begin -= lo;
    e.end -= lo;
  }
  const std::string middle = apply_byte_edits(std::string_view(text).substr(lo, hi - lo), local);
  // Read before the replacement, because map_offset expects offsets of the old text.
  const editor::Selection was = model.selection();
  const editor::Selection to =
      after.value_or(editor::Selection{map_offset(was.anchor, sorted), map_offset(was.caret, sorted)});
  model.replace_range(lo, hi - lo, middle, to);
}

}  // namespace oak::lsp
