#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

struct re_pattern_buffer;
struct re_registers;

namespace oak::hl {

// Byte range of one capture group; `begin == npos` when the group did not take part.
struct CaptureRange {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t begin = npos;
  std::size_t end = npos;
  bool matched() const { return begin != npos; }
  std::size_t length() const { return matched() ? end - begin : 0; }
};
using Captures = std::vector<CaptureRange>;

// Scratch space for capture positions; reusable across searches.
class Region {
 public:
  Region();
  ~Region();
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  re_registers* raw() { return region_; }
  std::size_t group_count() const;
  CaptureRange group(std::size_t i) const;
  void copy_to(Captures& out) const;

 private:
  re_registers* region_;
};

// One compiled Oniguruma pattern (UTF-8, TextMate flavour). Searching only
// reads the compiled program, so a Regex may be shared by several scanners.
class Regex {
 public:
  static Result<std::unique_ptr<Regex>> compile(std::string_view pattern);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // Leftmost match that starts at or after `start` in `text`. Lookbehind and
  // `^` see the whole of `text`; `\G` matches at `start`. Returns the match
  // start, CaptureRange::npos for no match, or an error from the engine.
  Result<std::size_t> search(std::string_view text, std::size_t start, Region& region) const;

 private:
  explicit Regex(re_pattern_buffer* reg) : reg_(reg) {}
  re_pattern_buffer* reg_;
};

// Which anchors a pattern source uses (outside escapes and character classes).
struct AnchorUse {
  bool a = false;  // \A
  bool g = false;  // \G
};
AnchorUse find_anchors(std::string_view pattern);

// The pattern with \A and/or \G replaced by a never-matching group, for
// positions where the anchor cannot hold.
std::string disable_anchors(std::string_view pattern, bool disable_a, bool disable_g);

// True when the pattern refers to groups of another match (\1 .. \99).
bool has_back_references(std::string_view pattern);

// The pattern with each \N replaced by the regex-escaped text of capture N of
// `text` (an empty string when that group did not match).
std::string resolve_back_references(std::string_view pattern, std::string_view text,
                                    const Captures& captures);

// `text` with every regex metacharacter escaped.
std::string escape_regex(std::string_view text);

}  // namespace oak::hl
