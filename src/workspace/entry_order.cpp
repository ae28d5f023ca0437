/*
 * Walks both names once in step, comparing digit runs as numbers and other bytes case-folded; the
 * tie-breaks count only when that walk finds no difference.
 */
#include "workspace/entry_order.hpp"

#include <cstddef>

namespace oak::workspace {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// -1, 0 or 1, with the digit runs read as numbers of any length; `zeros`
// gets the first difference in leading zeros for the tie-break.
int compare_natural(std::string_view a, std::string_view b, int& zeros) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      const std::size_t a_start = i, b_start = j;
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      const std::size_t a_zeros = i - a_start, b_zeros = j - b_start;
      const std::size_t a_digits = i, b_digits = j;
      while (i < a.size() && is_digit(a[i])) ++i;
      while (j < b.size() && is_digit(b[j])) ++j;
      const std::string_view x = a.substr(a_digits, i - a_digits), y = b.substr(b_digits, j - b_digits);
      // With leading zeros skipped, the longer run is the larger number, so nothing is converted
      // or can overflow: "10" beats "9" on length. An all-zero run is empty here, below every
      // other number.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
      // The first difference stays: "a01b1" against "a1b01" gives 1, so "a1b01" sorts first.
      if (zeros == 0 && a_zeros != b_zeros) zeros = a_zeros < b_zeros ? -1 : 1;
      continue;
    }
    const char x = fold(a[i]), y = fold(b[j]);
    // Unsigned, so that non-ASCII bytes sort after ASCII even where char is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    ++i;
    ++j;
  }
  const bool a_left = i < a.size(), b_left = j < b.size();
  return a_left == b_left ? 0 : (a_left ? 1 : -1);
}

}  // namespace

bool natural_less(std::string_view a, std::string_view b) {
  int zeros = 0;
  if (const int c = compare_natural(a, b, zeros); c != 0) return c < 0;
  if (zeros != 0) return zeros < 0;
  // Only ASCII case can still differ here: "A" precedes "a".
  return a < b;
}

}  // namespace oak::workspace
