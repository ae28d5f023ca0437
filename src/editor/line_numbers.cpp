#include "editor/line_numbers.hpp"

#include <cstdint>
#include <cstring>

#include "util/text.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace oak::editor {

namespace {

// Line feeds in text[0, n), eight bytes at a time.
std::size_t count_feeds_by_word(const char* text, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  std::size_t feeds = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + i, 8);
    const std::uint64_t x = word ^ (kOnes * '\n');  // zero bytes where the line feeds are
    const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x) & kHigh;
    feeds += static_cast<std::size_t>(((zero >> 7) * kOnes) >> 56);  // sum of the 0/1 bytes
  }
  for (; i < n; ++i) feeds += text[i] == '\n';
  return feeds;
}

#if defined(__SSE2__)
// Sixteen bytes at a time: per-lane counters that are summed before they
// can overflow.
std::size_t count_feeds(const char* text, std::size_t n) {
  const __m128i lf = _mm_set1_epi8('\n');
  std::size_t feeds = 0;
  std::size_t i = 0;
  while (i + 16 <= n) {
    __m128i lanes = _mm_setzero_si128();
    for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, lf));
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    feeds += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  return feeds + count_feeds_by_word(text + i, n - i);
}
#else
std::size_t count_feeds(const char* text, std::size_t n) { return count_feeds_by_word(text, n); }
#endif

}  // namespace

std::size_t count_lines(std::string_view text) {
  // This runs over the whole buffer every frame; a text with CRs (rare)
  // takes the slow way, since a CR alone breaks a line too.
  std::size_t breaks = 0;
  if (std::memchr(text.data(), '\r', text.size()) == nullptr) {
    breaks = count_feeds(text.data(), text.size());
  } else {
    for (std::size_t at = next_line_start(text, 0); at != std::string_view::npos; at = next_line_start(text, at))
      ++breaks;
  }
  return text.empty() || is_line_start(text, text.size()) ? breaks : breaks + 1;
}

std::string line_number_label(std::size_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return digits;
}

}  // namespace oak::editor
