/*
 * Searches a text for a needle and works on the resulting list of byte ranges. find_all picks a
 * byte-wise search when case counts, or else compares case-folded characters and maps the hits
 * back to byte offsets. The list comes out sorted and without overlaps; next_match, previous_match
 * and match_index need that order for their binary searches, and replace_all checks it while
 * copying.
 */
#include "editor/find.hpp"

#include <algorithm>

#include "util/case_fold.hpp"
#include "util/text.hpp"
#include "util/text_nav.hpp"

namespace oak::editor {
namespace {

// What bytes that are not UTF-8 fold to: equal to no character of a needle.
constexpr char32_t kNotText = 0x110000;

// Folded characters of `s` and, when asked, the byte offset each starts at
// (with the end of `s` last).
void fold_text(std::string_view s, std::u32string& chars, std::vector<std::size_t>* starts) {
  chars.reserve(s.size());
  if (starts) starts->reserve(s.size() + 1);
  for (std::size_t i = 0; i < s.size();) {
    if (starts) starts->push_back(i);
    const auto byte = static_cast<unsigned char>(s[i]);
    if (byte < 0x80) {
      chars.push_back(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
      ++i;
      continue;
    }
    const Utf8Char c = decode_utf8(s, i);
    // U+FFFD may really stand in the text, as EF BF BD, and then stays searchable; other bytes
    // that decode to it become kNotText.
    const bool invalid = c.cp == kReplacementCharacter && s.substr(i, c.len) != "\xEF\xBF\xBD";
    chars.push_back(invalid ? kNotText : fold_case(c.cp));
    i += c.len;
  }
  // Makes `starts` one longer than `chars`, so starts[k + n] exists even for a match that ends the
  // text.
  if (starts) starts->push_back(s.size());
}

bool word_at(std::string_view text, std::size_t i) {
  return classify(decode_utf8(text, i).cp) == CharClass::word;
}

bool stands_alone(std::string_view text, std::size_t from, std::size_t to) {
  return (from == 0 || !word_at(text, prev_code_point(text, from))) &&
         (to == text.size() || !word_at(text, to));
}

std::vector<Match> find_exact(std::string_view text, std::string_view needle, bool whole_word) {
  std::vector<Match> out;
  // A valid needle begins with a lead byte and ends a sequence, so every
  // byte-wise hit already lies on character boundaries.
  for (std::size_t at = text.find(needle); at != std::string_view::npos;) {
    if (whole_word && !stands_alone(text, at, at + needle.size())) {
      // One byte on, not a whole needle, since a good hit may overlap the refused one: "a-a" in
      // "xa-a-a" fails at 1 but stands alone at 3.
      at = text.find(needle, at + 1);
      continue;
    }
    out.push_back({at, needle.size()});
    at = text.find(needle, at + needle.size());
  }
  return out;
}

std::vector<Match> find_folded(std::string_view text, std::string_view needle, bool whole_word) {
  std::u32string folded_needle;
  fold_text(needle, folded_needle, nullptr);
  std::u32string chars;
  std::vector<std::size_t> starts;
  fold_text(text, chars, &starts);

  std::vector<Match> out;
  const std::size_t n = folded_needle.size();
  if (chars.size() < n) return out;
  const auto first = folded_needle.front();
  for (std::size_t k = 0; k + n <= chars.size();) {
    // The range stops where `n` characters no longer fit. With 10 characters and n = 3 it ends at
    // 8, so finding nothing gives k = 8, and 8 + 3 > 10 leaves the loop.
    const auto hit = std::find(chars.begin() + static_cast<std::ptrdiff_t>(k), chars.end() - static_cast<std::ptrdiff_t>(n - 1), first);
    k = static_cast<std::size_t>(hit - chars.begin());
    if (k + n > chars.size()) break;
    if (std::equal(folded_needle.begin() + 1, folded_needle.end(), chars.begin() + static_cast<std::ptrdiff_t>(k + 1)) &&
        (!whole_word || stands_alone(text, starts[k], starts[k + n]))) {
      // The length comes from the text, not the needle: "k" found as the three-byte Kelvin sign
      // gives length 3.
      out.push_back({starts[k], starts[k + n] - starts[k]});
      k += n;
    } else {
      ++k;
    }
  }
  return out;
}

}  // namespace

std::vector<Match> find_all(std::string_view text, std::string_view needle, FindOptions options) {
  // Both searches rest on this: find_folded takes the needle's front, and find_exact needs whole
  // characters to hit on boundaries.
  if (needle.empty() || !is_valid_utf8(needle)) return {};
  return options.match_case ? find_exact(text, needle, options.whole_word)
                            : find_folded(text, needle, options.whole_word);
}

std::optional<std::size_t> next_match(const std::vector<Match>& matches, std::size_t offset) {
  if (matches.empty()) return std::nullopt;
  // With matches at 2, 8 and 15, offset 9 gives index 2, and offset 16 runs off the end and wraps
  // to 0.
  const auto it = std::partition_point(matches.begin(), matches.end(),
                                       [&](const Match& m) { return m.offset < offset; });
  return it == matches.end() ? 0 : static_cast<std::size_t>(it - matches.begin());
}

std::optional<std::size_t> previous_match(const std::vector<Match>& matches, std::size_t offset) {
  if (matches.empty()) return std::nullopt;
  const auto it = std::partition_point(matches.begin(), matches.end(),
                                       [&](const Match& m) { return m.end() <= offset; });
  return it == matches.begin() ? matches.size() - 1
                               : static_cast<std::size_t>(it - matches.begin()) - 1;
}

std::optional<std::size_t> match_index(const std::vector<Match>& matches, std::size_t lo,
                                       std::size_t hi) {
  // Skips matches ending at or before `lo`, so a caret right behind a match is not on it.
  const auto it = std::partition_point(matches.begin(), matches.end(),
                                       [&](const Match& m) { return m.end() <= lo; });
  if (it == matches.end()) return std::nullopt;
  const bool on = lo == hi ? it->offset <= lo : (it->offset == lo && it->end() == hi);
  return on ? std::optional<std::size_t>(it - matches.begin()) : std::nullopt;
}

Result<std::string> replace_all(std::string_view text, const std::vector<Match>& matches,
                                std::string_view replacement) {
  std::string out;
  out.reserve(text.size() + matches.size() * replacement.size());
  std::size_t copied = 0;
  for (const Match& m : matches) {
    // `copied` is the previous match's end, so the first test catches both disorder and overlap
    // and keeps the subtraction below from wrapping; the second keeps `substr` within the text.
    if (m.offset < copied || m.end() > text.size())
      return Error{"the matches do not fit the text; search again"};
    out.append(text.substr(copied, m.offset - copied));
    out.append(replacement);
    copied = m.end();
  }
  out.append(text.substr(copied));
  return out;
}

std::size_t offset_after_replace(const std::vector<Match>& matches, std::size_t replacement_size,
                                 std::size_t offset) {
  std::size_t removed = 0, added = 0;
  for (const Match& m : matches) {
    if (m.end() <= offset) {
      removed += m.length;
      added += replacement_size;
    } else if (m.offset < offset) {
      // With [2, 5) and [8, 11) replaced by one byte, offset 9 gives 8 - 3 + 1 + 1 = 7, the end of
      // the second replacement.
      return m.offset - removed + added + replacement_size;
    } else {
      break;
    }
  }
  // Subtracting first cannot wrap: the matches counted do not overlap and all end by `offset`. An
  // offset at a match's start lands at its replacement's start.
  return offset - removed + added;
}

}  // namespace oak::editor
