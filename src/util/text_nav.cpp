#include "util/text_nav.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "util/text.hpp"

namespace oak {
namespace {

using Range = std::pair<char32_t, char32_t>;

// Marks that join the preceding character: combining marks of the common
// scripts, variation selectors, emoji skin-tone modifiers and tag characters.
// Not the full Unicode property; enough that accents, Indic vowel signs and
// emoji sequences move as one.
constexpr Range kExtend[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},
    {0x05C1, 0x05C2},   {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A},
    {0x064B, 0x065F},   {0x0670, 0x0670},   {0x06D6, 0x06DC},   {0x06DF, 0x06E4},
    {0x06E7, 0x06E8},   {0x06EA, 0x06ED},   {0x0711, 0x0711},   {0x0730, 0x074A},
    {0x07A6, 0x07B0},   {0x0900, 0x0903},   {0x093A, 0x093C},   {0x093E, 0x094F},
    {0x0951, 0x0957},   {0x0962, 0x0963},   {0x0981, 0x0983},   {0x09BC, 0x09BC},
    {0x09BE, 0x09CD},   {0x0A01, 0x0A03},   {0x0A3C, 0x0A51},   {0x0A81, 0x0A83},
    {0x0ABC, 0x0ACD},   {0x0B01, 0x0B03},   {0x0B3C, 0x0B57},   {0x0BBE, 0x0BCD},
    {0x0C00, 0x0C04},   {0x0C3E, 0x0C56},   {0x0CBC, 0x0CD6},   {0x0D00, 0x0D03},
    {0x0D3E, 0x0D4D},   {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},
    {0x0EB1, 0x0EB1},   {0x0EB4, 0x0EBC},   {0x0EC8, 0x0ECD},   {0x0F71, 0x0F84},
    {0x102B, 0x103E},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x200C, 0x200C},
    {0x20D0, 0x20FF},   {0x302A, 0x302F},   {0x3099, 0x309A},   {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},   {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

// East Asian Wide and Fullwidth blocks plus the emoji that are shown in
// emoji presentation by default.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F200, 0x1F251},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF},
    {0x1FA70, 0x1FAFF}, {0x20000, 0x3FFFD},
};

template <std::size_t N>
bool in_table(const Range (&table)[N], char32_t cp) {
  const auto* it = std::upper_bound(std::begin(table), std::end(table), cp,
                                    [](char32_t c, const Range& r) { return c < r.first; });
  return it != std::begin(table) && cp <= std::prev(it)->second;
}

constexpr char32_t kZwj = 0x200D;
constexpr char32_t kVs16 = 0xFE0F;

bool is_extend(char32_t cp) { return cp >= 0x0300 && in_table(kExtend, cp); }
bool is_regional_indicator(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
bool is_wide(char32_t cp) { return cp >= 0x1100 && in_table(kWide, cp); }

// True when a cluster surely begins at `p`: used to find a safe place to
// start scanning forward from when moving backwards.
bool surely_starts_cluster(std::string_view s, std::size_t p) {
  const char32_t cp = decode_utf8(s, p).cp;
  if (is_extend(cp) || cp == kZwj || is_regional_indicator(cp)) return false;
  if (p == 0) return true;
  if (cp == '\n') return s[p - 1] != '\r';
  return decode_utf8(s, prev_code_point(s, p)).cp != kZwj;
}

}  // namespace

std::size_t next_code_point(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size();
  return i + decode_utf8(s, i).len;
}

std::size_t prev_code_point(std::string_view s, std::size_t i) {
  i = std::min(i, s.size());
  if (i == 0) return 0;
  // A lead byte at most three bytes back whose sequence ends exactly at `i`;
  // otherwise the previous byte stands alone (it is invalid).
  for (std::size_t back = 2; back <= 4 && back <= i; ++back) {
    const std::size_t p = i - back;
    if (!is_utf8_continuation(s[p]) && decode_utf8(s, p).len == back) return p;
  }
  return i - 1;
}

std::size_t next_cluster(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size();
  const Utf8Char first = decode_utf8(s, i);
  std::size_t j = i + first.len;
  if (first.cp == '\r' && j < s.size() && s[j] == '\n') return j + 1;
  if (first.cp == '\n' || first.cp == '\r') return j;
  if (is_regional_indicator(first.cp) && j < s.size()) {
    const Utf8Char second = decode_utf8(s, j);
    if (is_regional_indicator(second.cp)) return j + second.len;
  }
  while (j < s.size()) {
    const Utf8Char d = decode_utf8(s, j);
    if (is_extend(d.cp)) {
      j += d.len;
    } else if (d.cp == kZwj) {
      j += d.len;
      if (j < s.size()) {
        const Utf8Char joined = decode_utf8(s, j);
        if (joined.cp != '\n' && joined.cp != '\r') j += joined.len;
      }
    } else {
      break;
    }
  }
  return j;
}

std::size_t prev_cluster(std::string_view s, std::size_t i) {
  i = std::min(i, s.size());
  if (i == 0) return 0;
  // Walk back to a sure cluster start (bounded, so a pathological run of
  // marks cannot make one key press slow), then step forward to `i`.
  std::size_t anchor = prev_code_point(s, i);
  for (int steps = 0; anchor > 0 && steps < 64 && !surely_starts_cluster(s, anchor); ++steps) {
    anchor = prev_code_point(s, anchor);
  }
  std::size_t b = anchor;
  for (;;) {
    const std::size_t n = next_cluster(s, b);
    if (n >= i) return b;
    b = n;
  }
}

std::size_t snap_to_cluster(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size();
  // The start of the code point that holds byte i, then of its cluster.
  std::size_t cp = i;
  for (std::size_t back = 1; back <= 3 && back <= i; ++back) {
    const std::size_t p = i - back;
    if (is_utf8_continuation(s[p])) continue;
    if (decode_utf8(s, p).len > back) cp = p;
    break;
  }
  return prev_cluster(s, next_code_point(s, cp));
}

int cluster_cells(std::string_view cluster) {
  if (cluster.empty()) return 0;
  const Utf8Char base = decode_utf8(cluster, 0);
  if (is_wide(base.cp)) return 2;
  for (std::size_t j = base.len; j < cluster.size();) {
    const Utf8Char d = decode_utf8(cluster, j);
    if (d.cp == kVs16) return 2;
    j += d.len;
  }
  return 1;
}

int column_of(std::string_view line, std::size_t i) {
  int col = 0;
  for (std::size_t b = 0; b < line.size();) {
    const std::size_t n = next_cluster(line, b);
    if (n > i) break;
    col += line[b] == '\t' ? kTabCells - col % kTabCells : cluster_cells(line.substr(b, n - b));
    b = n;
  }
  return col;
}

std::size_t offset_at_column(std::string_view line, int column) {
  int col = 0;
  for (std::size_t b = 0; b < line.size();) {
    if (column <= col) return b;
    const std::size_t n = next_cluster(line, b);
    const int w =
        line[b] == '\t' ? kTabCells - col % kTabCells : cluster_cells(line.substr(b, n - b));
    if (column < col + w) return 2 * (column - col) < w ? b : n;
    col += w;
    b = n;
  }
  return line.size();
}

CharClass classify(char32_t cp) {
  if (cp == '\n' || cp == '\r') return CharClass::line_break;
  if (cp == ' ' || cp == '\t' || cp == 0x0B || cp == 0x0C || cp == 0xA0 || cp == 0x3000 ||
      (cp >= 0x2000 && cp <= 0x200A))
    return CharClass::space;
  if (cp == '_' || (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'))
    return CharClass::word;
  // Letters of other scripts count as word characters; their punctuation is
  // rare enough in code to ignore.
  if (cp >= 0x80 && !(cp >= 0x2010 && cp <= 0x2BFF) && !(cp >= 0x3001 && cp <= 0x303F) &&
      !(cp >= 0xFF01 && cp <= 0xFF0F) && !(cp >= 0x1F000 && cp <= 0x1FAFF))
    return CharClass::word;
  return CharClass::punct;
}

}  // namespace oak
