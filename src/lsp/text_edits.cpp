#include "lsp/text_edits.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "editor/editor_model.hpp"

namespace oak::lsp {

std::optional<Range> parse_range(const nlohmann::json& j) {
  const auto position = [](const nlohmann::json& p) -> std::optional<Position> {
    if (!p.is_object()) return std::nullopt;
    const auto line = p.find("line");
    const auto character = p.find("character");
    if (line == p.end() || character == p.end() || !line->is_number_unsigned() || !character->is_number_unsigned())
      return std::nullopt;
    return Position{line->get<std::size_t>(), character->get<std::size_t>()};
  };
  if (!j.is_object()) return std::nullopt;
  const auto start = j.find("start");
  const auto end = j.find("end");
  if (start == j.end() || end == j.end()) return std::nullopt;
  const auto a = position(*start);
  const auto b = position(*end);
  if (!a || !b) return std::nullopt;
  return Range{*a, *b};
}

std::optional<TextEdit> parse_text_edit(const nlohmann::json& j, const char* range_key) {
  if (!j.is_object()) return std::nullopt;
  const auto range = j.find(range_key);
  const auto text = j.find("newText");
  if (range == j.end() || text == j.end() || !text->is_string()) return std::nullopt;
  const auto r = parse_range(*range);
  if (!r) return std::nullopt;
  return TextEdit{*r, text->get<std::string>()};
}

Result<std::vector<ByteEdit>> to_byte_edits(std::string_view text, const std::vector<TextEdit>& edits,
                                            Encoding encoding) {
  const editor::LineIndex lines(text);
  std::vector<ByteEdit> out;
  out.reserve(edits.size());
  for (const TextEdit& e : edits) {
    const std::size_t begin = to_offset(text, lines, e.range.start, encoding);
    const std::size_t end = to_offset(text, lines, e.range.end, encoding);
    if (end < begin) return Error{"an edit ends before it begins"};
    out.push_back({begin, end, e.new_text});
  }
  std::stable_sort(out.begin(), out.end(), [](const ByteEdit& a, const ByteEdit& b) { return a.begin < b.begin; });
  for (std::size_t k = 1; k < out.size(); ++k)
    if (out[k].begin < out[k - 1].end) return Error{"two edits overlap"};
  return out;
}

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
  for (ByteEdit& e : local) {
    e.begin -= lo;
    e.end -= lo;
  }
  const std::string middle = apply_byte_edits(std::string_view(text).substr(lo, hi - lo), local);
  const editor::Selection was = model.selection();
  const editor::Selection to =
      after.value_or(editor::Selection{map_offset(was.anchor, sorted), map_offset(was.caret, sorted)});
  model.replace_range(lo, hi - lo, middle, to);
}

}  // namespace oak::lsp
