/*
 * Decodes, checks, trims, folds and escapes UTF-8 text, finds line breaks and converts percent
 * escapes. The character-wise routines step with decode_utf8 and advance by the length it gives,
 * which is at least 1, so their loops end on any bytes. Line breaks and percent escapes are ASCII
 * and are handled byte by byte. No state is kept between calls.
 */
#include "util/text.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "util/case_fold.hpp"

namespace oak {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The branches follow what each length can hold: 7, 11, 16, then 21 bits. U+00E9 gives 0xC0 | 3 =
// C3 and 0x80 | 0x29 = A9. The value is not checked, so callers must pass a real code point, not a
// surrogate.
void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// U+FFFD is not in the set, so the forward scan of trim_unicode_whitespace stops at an invalid
// byte.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Whether the character decoded at `i` stood for bytes that are not UTF-8
// (a literal U+FFFD in the text is valid).
bool is_invalid(std::string_view s, std::size_t i, const Utf8Char& c) {
  return c.cp == kReplacementCharacter && s.substr(i, c.len) != kReplacement;
}

}  // namespace

Utf8Char decode_utf8(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return {b0, 1};
  std::size_t need = 0;
  // The range of the second byte narrows where overlong forms, surrogates
  // and code points above U+10FFFF would begin.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // Stray continuation bytes, C0 and C1 (which could only start overlong forms) and F5 to FF
    // begin no sequence.
    return {kReplacementCharacter, 1};
  }
  // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or three
  // further bytes. E2 82 AC goes from 2 to 0x82 to U+20AC.
  char32_t cp = b0 & (0x3F >> need);
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return {kReplacementCharacter, k};
    const unsigned char b = byte(i + k);
    // The byte that fails is not counted, so the caller decodes it again as a possible start: E2
    // 82 41 gives U+FFFD with length 2, then "A".
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return {kReplacementCharacter, k};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, need + 1};
}

void append_utf8(std::string& out, char32_t cp) { encode(cp, out); }

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Char c = decode_utf8(bytes, i);
    // Valid or not, a U+FFFD is written as its own three bytes.
    out.append(c.cp == kReplacementCharacter ? kReplacement : bytes.substr(i, c.len));
    i += c.len;
  }
  return out;
}

std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Char c = decode_utf8(bytes, i);
    if (is_invalid(bytes, i, c)) return i;
    i += c.len;
  }
  return std::nullopt;
}

bool is_valid_utf8(std::string_view bytes) { return !first_invalid_utf8(bytes); }

std::string path_display(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

std::string quoted_text(std::string_view text, QuoteStyle style) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  std::string out = "\"";
  // Going byte by byte keeps longer characters whole: their bytes are all 0x80 or above and are
  // copied unchanged.
  for (const char ch : utf8_lossy(text)) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c >= 0x20 && c != 0x7F) {
          out += ch;
        } else if (style == QuoteStyle::toml) {
          out += "\\u00";
          out += kUpper[c >> 4];
          out += kUpper[c & 0xF];
        } else if (c == 0) {
          out += "\\0";
        } else {
          out += "\\u{";
          if (c >= 0x10) out += kLower[c >> 4];
          out += kLower[c & 0xF];
          out += '}';
        }
    }
  }
  out += '"';
  return out;
}

std::string quoted_path(const std::filesystem::path& path) {
  return quoted_text(path.native(), QuoteStyle::rust_debug);
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  // Scan code points forward for the first non-space, backward for the last.
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Char c = decode_utf8(text, begin);
    if (!is_white_space(c.cp)) break;
    begin += c.len;
  }
  std::size_t end = text.size();
  // Steps back over continuation bytes to the character's first byte, so U+3000 (E3 80 80) goes as
  // one. `begin` bounds the walk; text that is all white space ends up empty.
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && is_utf8_continuation(text[start])) --start;
    if (!is_white_space(decode_utf8(text, start).cp)) break;
    end = start;
  }
  // The result points into the caller's bytes and is valid only as long as they are.
  return text.substr(begin, end - begin);
}

std::string to_lower_unicode(std::string_view text) {
  const std::string valid = utf8_lossy(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    const Utf8Char d = decode_utf8(valid, i);
    const char32_t c = d.cp;
    i += d.len;
    // This needs its own branch because the result is two code points and encode writes one. It
    // also turns two bytes into three, so offsets into the result need not match the source.
    if (c == 0x130) {  // İ lower-cases to i followed by a combining dot above
      out += "i\xCC\x87";
      continue;
    }
    encode(fold_case(c), out);
  }
  return out;
}

std::size_t next_line_start(std::string_view text, std::size_t from) {
  // Also keeps the length passed to memchr below from wrapping. A break that ends the text gives
  // text.size(), not npos.
  if (from >= text.size()) return std::string_view::npos;
  const char* base = text.data();
  const void* lf = std::memchr(base + from, '\n', text.size() - from);
  const std::size_t lf_at = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : text.size();
  // Only a CR before the LF can end the line first.
  if (const void* cr = std::memchr(base + from, '\r', lf_at - from)) {
    const auto at = static_cast<std::size_t>(static_cast<const char*>(cr) - base);
    // CR LF counts as one break: "a\r\nb" gives 3, "a\rb" gives 2. Without the test of `lf`, a CR
    // as the last byte would match lf_at and give an offset past the end.
    return lf && at + 1 == lf_at ? lf_at + 1 : at + 1;
  }
  return lf ? lf_at + 1 : std::string_view::npos;
}

bool is_line_start(std::string_view text, std::size_t pos) {
  if (pos == 0) return true;
  if (pos > text.size()) return false;
  const char before = text[pos - 1];
  // No line starts between a CR and its LF: in "a\r\nb" offset 2 is false and 3 is true.
  return before == '\n' || (before == '\r' && (pos == text.size() || text[pos] != '\n'));
}

std::string escape_for_terminal(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // `valid` stays empty when the text needs no repair. It must outlive the loop, since `text` then
  // points into it.
  const std::string valid = is_valid_utf8(text) ? std::string() : utf8_lossy(text);
  if (!valid.empty()) text = valid;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_utf8(text, i);
    if (c.cp == '\r') {
      // A CR before an LF writes nothing; the LF writes the break on its own turn.
      if (i + 1 == text.size() || text[i + 1] != '\n') out += '\n';
    } else if (c.cp == '\n' || c.cp == '\t' || (c.cp >= 0x20 && c.cp < 0x7F) || c.cp > 0x9F) {
      // A backslash passes unchanged too, so the output cannot be parsed back reliably.
      out.append(text.substr(i, c.len));
    } else if (c.cp < 0x80) {
      out += "\\x";
      out += kHex[c.cp >> 4];
      out += kHex[c.cp & 0xF];
    } else {
      // "\x9b" would read as a byte; a C1 control is a character.
      out += "\\u{";
      out += kHex[c.cp >> 4];
      out += kHex[c.cp & 0xF];
      out += '}';
    }
    i += c.len;
  }
  return out;
}

std::string percent_encode_path(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  // Unsigned, so that c >> 4 stays within 0 to 15 as an index. "%" is not plain and becomes %25,
  // which lets percent_decode restore the input.
  for (const unsigned char c : bytes) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%4" at the end is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      // Decoded bytes are not scanned again: "%2541" gives "%41", not "A".
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace oak
