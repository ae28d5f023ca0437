/*
 * Compares two texts line by line and gives the result as a list of lines, as hunks with byte
 * ranges, as a mix of both texts or as a readable listing. The texts are split into views, equal
 * lines at both ends are set aside, and a shortest-edit search pairs up lines in the rest. Hunk
 * byte ranges depend on the split lines covering the input without gaps. The line views point into
 * the input texts, which must outlive them.
 */
#include "util/line_diff.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>

#include "util/text.hpp"

namespace oak {

namespace {

// Lines with their breaks, so "\r\n" against "\n" shows as a change; a lone
// CR ends a line, as it does in the editor.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = next_line_start(text, start);
    // When no further line start is found, the rest of the text is the last line; an empty text
    // gives no lines.
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::string_view without_break(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Myers' O(ND) search over line numbers, keeping each round's frontier for
// the walk back. Gives the kept pairs (a, b), or none past `max_edits`.
std::optional<std::vector<std::pair<int, int>>> common_lines(const std::vector<int>& a, const std::vector<int>& b,
                                                             std::size_t max_edits) {
  const int n = static_cast<int>(a.size());
  const int m = static_cast<int>(b.size());
  // n + m edits always suffice (remove all of a, add all of b), so a larger limit would only
  // enlarge the arrays.
  const int limit = static_cast<int>(std::min<std::size_t>(max_edits, std::size_t(n + m)));
  std::vector<std::vector<int>> rounds;  // rounds[d][k + d] = furthest x on diagonal k
  // One spare slot at each end, since a step reads k - 1 and k + 1; the zeros start round 0 at x =
  // 0.
  std::vector<int> v(2 * std::size_t(limit) + 3, 0);
  const int offset = limit + 1;
  int found = -1;
  for (int d = 0; d <= limit && found < 0; ++d) {
    // Diagonal k is x - y. Round d writes only diagonals of its own parity and reads the others,
    // left by round d - 1, so one array can be updated in place.
    for (int k = -d; k <= d; k += 2) {
      // From k + 1 a line of b is added and x stays; from k - 1 a line of a is removed and x grows
      // by one. With a = {0, 1, 2} and b = {0, 2}, round 0 stops at x = 1; round 1 on k = 1 starts
      // at x = 2 and matches to the end.
      int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                             : v[offset + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[offset + k] = x;
      if (x >= n && y >= m) found = d;
    }
    rounds.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
  }
  if (found < 0) return std::nullopt;

  std::vector<std::pair<int, int>> kept;
  int x = n, y = m;
  for (int d = found; d > 0; --d) {
    const auto& prev = rounds[d - 1];
    const int k = x - y;
    auto at = [&](int kk) { return prev[kk + (d - 1)]; };
    // Must repeat the forward choice exactly, ties included, or the walk leaves the path that was
    // found. The tests of k against d also keep at() within the earlier round's entries.
    const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
    const int prev_k = down ? k + 1 : k - 1;
    const int prev_x = at(prev_k);
    const int prev_y = prev_x - prev_k;
    // Where the step landed before its run of matches; the pairs from there to (x, y) are
    // collected backwards, (2, 1) in the example above.
    const int start_x = down ? prev_x : prev_x + 1;
    const int start_y = start_x - k;
    while (x > start_x && y > start_y) kept.emplace_back(--x, --y);
    x = prev_x;
    y = prev_y;
  }
  while (x > 0 && y > 0) kept.emplace_back(--x, --y);
  std::reverse(kept.begin(), kept.end());
  return kept;
}

}  // namespace

std::vector<DiffLine> diff_split_lines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
                                       std::size_t max_edits) {
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  // Limited to what the head left over, so no line counts twice: {x} against {x, x} gives head 1
  // and tail 0, and one x is added.
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;

  // Lines compared as numbers: equal text, equal number.
  std::unordered_map<std::string_view, int> ids;
  auto number = [&](const std::vector<std::string_view>& lines) {
    std::vector<int> out;
    for (std::size_t i = head; i < lines.size() - tail; ++i)
      out.push_back(ids.emplace(lines[i], static_cast<int>(ids.size())).first->second);
    return out;
  };
  const std::vector<int> mid_a = number(a);
  const std::vector<int> mid_b = number(b);
  const auto kept = common_lines(mid_a, mid_b, max_edits).value_or(std::vector<std::pair<int, int>>{});

  std::vector<DiffLine> out;
  out.reserve(a.size() + b.size() - head - tail);
  for (std::size_t i = 0; i < head; ++i) out.push_back({DiffLine::Kind::same, without_break(a[i]), i, i});
  std::size_t ia = head, ib = head;
  auto emit_until = [&](std::size_t to_a, std::size_t to_b) {
    for (; ia < to_a; ++ia) out.push_back({DiffLine::Kind::removed, without_break(a[ia]), ia, ib});
    for (; ib < to_b; ++ib) out.push_back({DiffLine::Kind::added, without_break(b[ib]), ia, ib});
  };
  for (const auto& [ka, kb] : kept) {
    emit_until(head + ka, head + kb);
    out.push_back({DiffLine::Kind::same, without_break(a[ia]), ia, ib});
    ++ia, ++ib;
  }
  emit_until(a.size() - tail, b.size() - tail);
  for (; ia < a.size(); ++ia, ++ib) out.push_back({DiffLine::Kind::same, without_break(a[ia]), ia, ib});
  return out;
}

std::vector<DiffLine> diff_lines(std::string_view before, std::string_view after, std::size_t max_edits) {
  return diff_split_lines(split_lines(before), split_lines(after), max_edits);
}

LineDiff diff_hunks(std::string_view before, std::string_view after, std::size_t context, std::size_t max_edits) {
  const auto a = split_lines(before);
  const auto b = split_lines(after);
  LineDiff out;
  out.lines = diff_split_lines(a, b, max_edits);
  const auto& lines = out.lines;
  // Byte offsets of each line start, with one past the end.
  auto starts = [](const std::vector<std::string_view>& split, std::string_view text) {
    std::vector<std::size_t> at;
    at.reserve(split.size() + 1);
    for (std::string_view line : split) at.push_back(static_cast<std::size_t>(line.data() - text.data()));
    at.push_back(text.size());
    return at;
  };
  const auto a_at = starts(a, before);
  const auto b_at = starts(b, after);

  for (std::size_t i = 0; i < lines.size();) {
    if (lines[i].kind == DiffLine::Kind::same) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < lines.size() && lines[end].kind != DiffLine::Kind::same) ++end;
    const std::size_t shown_from = i > context ? i - context : 0;
    // Changes whose context touches share a hunk, as one unified listing would show them.
    if (!out.hunks.empty() && shown_from <= out.hunks.back().lines_end) {
      DiffHunk& last = out.hunks.back();
      last.lines_end = std::min(lines.size(), end + context);
      last.change_end = end;
    } else {
      out.hunks.push_back({shown_from, std::min(lines.size(), end + context), i, end, 0, 0, 0, 0});
    }
    i = end;
  }
  for (DiffHunk& h : out.hunks) {
    const DiffLine& first = lines[h.change_begin];
    const DiffLine& last = lines[h.change_end - 1];
    h.before_from = a_at[first.before_line];
    h.after_from = b_at[first.after_line];
    // An added line takes no room in `before`, so its before_line is already the exclusive end; a
    // removed line ends where the next one starts. A pure insertion thus spans no bytes of
    // `before`.
    h.before_to = a_at[last.kind == DiffLine::Kind::added ? last.before_line : last.before_line + 1];
    h.after_to = b_at[last.kind == DiffLine::Kind::removed ? last.after_line : last.after_line + 1];
  }
  return out;
}

std::string mix_hunks(std::string_view before, std::string_view after, const std::vector<DiffHunk>& hunks,
                      const std::vector<bool>& undone) {
  std::string out;
  out.reserve(std::max(before.size(), after.size()));
  std::size_t pos = 0;
  for (std::size_t i = 0; i < hunks.size(); ++i) {
    const DiffHunk& h = hunks[i];
    // Hunks must be in text order and belong to these two texts, or this length would wrap.
    // Between hunks both texts are equal, so `after` can supply the bytes.
    out.append(after.substr(pos, h.after_from - pos));
    if (i < undone.size() && undone[i]) out.append(before.substr(h.before_from, h.before_to - h.before_from));
    else out.append(after.substr(h.after_from, h.after_to - h.after_from));
    pos = h.after_to;
  }
  out.append(after.substr(pos));
  return out;
}

std::string unified_listing(const std::vector<DiffLine>& lines, std::size_t context) {
  // Which lines are shown: every change and its neighbours.
  std::vector<bool> shown(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == DiffLine::Kind::same) continue;
    const std::size_t from = i > context ? i - context : 0;
    const std::size_t to = std::min(lines.size(), i + context + 1);
    std::fill(shown.begin() + static_cast<std::ptrdiff_t>(from), shown.begin() + static_cast<std::ptrdiff_t>(to), true);
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!shown[i]) continue;
    if (i == 0 || !shown[i - 1]) out += "@@ line " + std::to_string(lines[i].after_line + 1) + " @@\n";
    out += lines[i].kind == DiffLine::Kind::same ? ' ' : lines[i].kind == DiffLine::Kind::removed ? '-' : '+';
    // The text has no break, so a change of break style alone shows as a "-" and a "+" line that
    // read the same.
    out += lines[i].text;
    out += '\n';
  }
  return out;
}

}  // namespace oak
