#pragma once

#include <cstddef>
#include <set>
#include <string_view>
#include <utility>

#include "util/text.hpp"

namespace oak {

// Characters that text on screen needed and the fonts lacked. The fonts are
// built once with the ranges people usually write; whatever else a file,
// the log or a file name holds is wished for here and added to the atlas
// before the next frame. A character no installed font has is wished for
// once, and the list is capped so that a binary file opened as text cannot
// make every frame rebuild the fonts.
class GlyphWishes {
 public:
  static constexpr std::size_t kMaxWishes = 2048;

  // Notes the characters of `utf8` for which `has_glyph` says no. ASCII is
  // taken to be in every font.
  template <class HasGlyph>
  void note(std::string_view utf8, HasGlyph&& has_glyph) {
    for (std::size_t i = 0; i < utf8.size();) {
      if (static_cast<unsigned char>(utf8[i]) < 0x80) {
        ++i;
        continue;
      }
      const Utf8Char c = decode_utf8(utf8, i);
      i += c.len;
      // The font is asked first: it answers from a table, and usually yes.
      if (worth_wishing(c.cp) && !has_glyph(c.cp) && !wished_.contains(c.cp)) add(c.cp);
    }
  }

  // Every character wished for so far.
  const std::set<char32_t>& all() const { return wished_; }

  // True once after new wishes came in: time to rebuild the fonts.
  bool take_fresh() { return std::exchange(fresh_, false); }
  bool fresh() const { return fresh_; }

 private:
  static bool worth_wishing(char32_t cp) {
    // C1 controls draw nothing; U+FFFD stands for bytes that are no character.
    return cp >= 0xA0 && cp != kReplacementCharacter;
  }
  void add(char32_t cp) {
    if (wished_.size() >= kMaxWishes) return;
    wished_.insert(cp);
    fresh_ = true;
  }

  std::set<char32_t> wished_;
  bool fresh_ = false;
};

}  // namespace oak
