/*
 * Compiles and searches patterns with Oniguruma, and rewrites pattern sources as plain text before
 * they are compiled. A search fills a Region, whose positions can be copied out as Captures;
 * resolve_back_references uses such captures to put matched text into another pattern. The
 * functions that scan a source step over a backslash and the character after it as one pair, so an
 * escaped backslash cannot make the next character look escaped.
 */
#include "highlight/regex.hpp"

#include <oniguruma.h>

#include <cstdio>

namespace oak::hl {
namespace {

// Never matches: stands in for an anchor that cannot hold here.
constexpr std::string_view kNever = "(?!)";

// `info` is given for compile errors, whose messages may quote part of the pattern, and is null
// for search errors. The returned length, not a terminator, sets the size of the string.
std::string onig_message(int code, OnigErrorInfo* info) {
  OnigUChar buf[ONIG_MAX_ERROR_MESSAGE_LEN];
  int n = info != nullptr ? onig_error_code_to_str(buf, code, info) : onig_error_code_to_str(buf, code);
  return std::string(reinterpret_cast<const char*>(buf), n > 0 ? static_cast<std::size_t>(n) : 0);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Region::Region() : region_(onig_region_new()) {}
// The 1 frees the region structure itself as well as its position arrays.
Region::~Region() { onig_region_free(region_, 1); }

std::size_t Region::group_count() const { return static_cast<std::size_t>(region_->num_regs); }

// An index past the last group reads as a group that did not take part, so callers need no bounds
// check.
CaptureRange Region::group(std::size_t i) const {
  if (i >= group_count() || region_->beg[i] < 0) return {};
  return {static_cast<std::size_t>(region_->beg[i]), static_cast<std::size_t>(region_->end[i])};
}

// Every entry is written after the resize, so `out` can be reused from match to match without
// keeping old positions.
void Region::copy_to(Captures& out) const {
  const int n = region_->num_regs > 0 ? region_->num_regs : 0;
  out.resize(static_cast<std::size_t>(n));
  const int* beg = region_->beg;
  const int* end = region_->end;
  CaptureRange* o = out.data();
  for (int i = 0; i < n; ++i) {
    o[i] = beg[i] < 0 ? CaptureRange{}
                      : CaptureRange{static_cast<std::size_t>(beg[i]), static_cast<std::size_t>(end[i])};
  }
}

Result<std::unique_ptr<Regex>> Regex::compile(std::string_view pattern) {
  regex_t* reg = nullptr;
  OnigErrorInfo info{};
  const auto* begin = reinterpret_cast<const OnigUChar*>(pattern.data());
  // CAPTURE_GROUP keeps plain groups numbered when a pattern also names some.
  int rc = onig_new(&reg, begin, begin + pattern.size(), ONIG_OPTION_CAPTURE_GROUP,
                    ONIG_ENCODING_UTF8, ONIG_SYNTAX_DEFAULT, &info);
  if (rc != ONIG_NORMAL) {
    return Error{"bad pattern " + std::string(pattern) + ": " + onig_message(rc, &info)};
  }
  return std::unique_ptr<Regex>(new Regex(reg));
}

Regex::~Regex() { onig_free(reg_); }

Result<std::size_t> Regex::search(std::string_view text, std::size_t start, Region& region) const {
  const auto* str = reinterpret_cast<const OnigUChar*>(text.data());
  const auto* end = str + text.size();
  // The engine gets the whole text plus a start position, so group positions count from the
  // beginning of `text`, not from `start`.
  int rc = onig_search(reg_, str, end, str + start, end, region.raw(), ONIG_OPTION_NONE);
  if (rc >= 0) return static_cast<std::size_t>(rc);
  // No match is an ordinary result; other negative codes are engine failures and become errors.
  if (rc == ONIG_MISMATCH) return CaptureRange::npos;
  return Error{"pattern search failed: " + onig_message(rc, nullptr)};
}

// With two backslashes before an A nothing is set: the pair is skipped and the scan goes on at a
// plain A. The loop bound keeps a lone backslash at the end from reading past the pattern.
AnchorUse find_anchors(std::string_view pattern) {
  AnchorUse use;
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '\\') continue;
    char next = pattern[i + 1];
    if (next == 'A') use.a = true;
    if (next == 'G') use.g = true;
    ++i;  // the escaped character is never an escape itself
  }
  return use;
}

std::string disable_anchors(std::string_view pattern, bool disable_a, bool disable_g) {
  std::string out;
  // A replaced anchor grows from 2 bytes to 4, so the 8 spare bytes cover four of them.
  out.reserve(pattern.size() + 8);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      char next = pattern[i + 1];
      if ((next == 'A' && disable_a) || (next == 'G' && disable_g)) {
        // Dropping the anchor would let the rest match anywhere. `\Afoo|bar` becomes
        // `(?!)foo|bar`, where foo can no longer match but bar still can.
        out += kNever;
      } else {
        out += pattern[i];
        out += next;
      }
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Any digit after the backslash counts, 0 included, which is the same test resolve_back_references
// applies.
bool has_back_references(std::string_view pattern) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '\\') continue;
    if (is_digit(pattern[i + 1])) return true;
    ++i;
  }
  return false;
}

// `captures` must hold offsets into this same `text`. With capture 1 covering `E.F`, the pattern
// `^\1$` becomes `^E\.F$`.
std::string resolve_back_references(std::string_view pattern, std::string_view text,
                                    const Captures& captures) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '\\' || i + 1 >= pattern.size()) {
      out += pattern[i];
      continue;
    }
    if (!is_digit(pattern[i + 1])) {
      out += pattern[i];
      out += pattern[i + 1];
      ++i;
      continue;
    }
    std::size_t group = 0;
    std::size_t j = i + 1;
    // The bound on `group` keeps the number at 999 or less however many digits follow, so it
    // cannot overflow.
    while (j < pattern.size() && is_digit(pattern[j]) && group < 100) {
      group = group * 10 + static_cast<std::size_t>(pattern[j] - '0');
      ++j;
    }
    if (group < captures.size() && captures[group].matched()) {
      out += escape_regex(text.substr(captures[group].begin, captures[group].length()));
    }
    // `j` is just past the digits; the loop's own increment then lands on it.
    i = j - 1;
  }
  return out;
}

std::string escape_regex(std::string_view text) {
  // `#` starts a comment in extended mode and `-` forms a range in a character class, hence both
  // are listed.
  static constexpr std::string_view kMeta = "\\^$.|?*+()[]{}-,#";
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass the control test;
    // they are copied unchanged.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == ' ' || u == 0x7F) {
      // Spaces and controls as hex, so an extended-mode pattern keeps them.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      if (kMeta.find(c) != std::string_view::npos) out += '\\';
      out += c;
    }
  }
  return out;
}

}  // namespace oak::hl
