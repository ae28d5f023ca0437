#include "lsp/text_edits.hpp"

#include <algorithm>

#include "editor/editor_model.hpp"
#include "util/text.hpp"

namespace oak::lsp {

PositionMap::PositionMap(std::string_view text, PositionEncoding encoding) : text_(text), encoding_(encoding) {
  starts_.push_back(0);
  for (std::size_t at = 0;;) {
    const std::size_t next = next_line_start(text, at);
    if (next == std::string_view::npos) break;
    starts_.push_back(next);
    at = next;
  }
}

std::string_view PositionMap::line_content(std::size_t line) const {
  const std::size_t begin = starts_[line];
  std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] : text_.size();
  if (end > begin && text_[end - 1] == '\n') --end;
  if (end > begin && text_[end - 1] == '\r') --end;
  return text_.substr(begin, end - begin);
}

std::size_t PositionMap::offset_of(Position position) const {
  if (position.line >= starts_.size()) return text_.size();
  const std::string_view line = line_content(position.line);
  const std::size_t base = starts_[position.line];
  if (encoding_ == PositionEncoding::utf8) {
    std::size_t at = std::min<std::size_t>(position.character, line.size());
    while (at > 0 && at < line.size() && is_utf8_continuation(line[at])) --at;
    return base + at;
  }
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    const Utf8Char c = decode_utf8(line, at);
    const std::size_t width = c.cp >= 0x10000 ? 2 : 1;
    if (units + width > position.character) break;
    units += width;
    at += c.len;
  }
  return base + at;
}

Position PositionMap::position_of(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const std::size_t line = static_cast<std::size_t>(after - starts_.begin()) - 1;
  const std::string_view content = line_content(line);
  const std::size_t within = std::min(offset - starts_[line], content.size());
  if (encoding_ == PositionEncoding::utf8)
    return {static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(within)};
  std::uint32_t units = 0;
  for (std::size_t at = 0; at < within;) {
    const Utf8Char c = decode_utf8(content, at);
    units += c.cp >= 0x10000 ? 2 : 1;
    at += c.len;
  }
  return {static_cast<std::uint32_t>(line), units};
}

Result<std::vector<ByteEdit>> to_byte_edits(std::string_view text, const std::vector<TextEdit>& edits,
                                            PositionEncoding encoding) {
  const PositionMap map(text, encoding);
  std::vector<ByteEdit> out;
  out.reserve(edits.size());
  for (const TextEdit& e : edits) {
    const std::size_t begin = map.offset_of(e.range.start);
    const std::size_t end = map.offset_of(e.range.end);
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
