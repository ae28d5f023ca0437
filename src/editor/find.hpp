#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace oak::editor {

struct FindOptions {
  bool match_case = false;
  // The match may not touch a word character (classify: letters of any
  // script, digits, underscore) on either side.
  bool whole_word = false;
  friend bool operator==(const FindOptions&, const FindOptions&) = default;
};

// Bytes [offset, offset + length) of the text.
struct Match {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::size_t end() const { return offset + length; }
  friend bool operator==(const Match&, const Match&) = default;
};

// Every occurrence of `needle`, left to right without overlapping. Without
// match_case both sides are compared after fold_case, code point by code
// point, so a match may differ in byte length from the needle (K and the
// Kelvin sign); no normalization is done. Matches start and end on character
// boundaries. An empty needle, or one that is not valid UTF-8, finds nothing.
std::vector<Match> find_all(std::string_view text, std::string_view needle, FindOptions options);

// Find Next / Find Previous, wrapping around; none when there are no matches.
// Next is the first match starting at or after `offset`, previous the last
// one ending at or before it: pass the selection's end for next and its
// start for previous so that a selected match is stepped over.
std::optional<std::size_t> next_match(const std::vector<Match>& matches, std::size_t offset);
std::optional<std::size_t> previous_match(const std::vector<Match>& matches, std::size_t offset);

// Which match the selection stands on, for "i of n": the match equal to
// [lo, hi), or for an empty selection the match holding the caret (its
// start included, its end not); none otherwise.
std::optional<std::size_t> match_index(const std::vector<Match>& matches, std::size_t lo,
                                       std::size_t hi);

// The text with every match replaced at once (the replacement is never
// searched again). Fails when the matches do not fit the text: out of order,
// overlapping or beyond its end, as when the text changed since the search.
Result<std::string> replace_all(std::string_view text, const std::vector<Match>& matches,
                                std::string_view replacement);

// Where `offset` of the text lands after replace_all; an offset inside a
// match goes to the end of its replacement.
std::size_t offset_after_replace(const std::vector<Match>& matches, std::size_t replacement_size,
                                 std::size_t offset);

}  // namespace oak::editor
