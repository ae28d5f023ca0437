#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace oak {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character of UTF-8 text.
struct Utf8Char {
  char32_t cp;      // U+FFFD where the bytes are not UTF-8
  std::size_t len;  // bytes taken: the whole sequence, or the maximal invalid subpart
};

// The character that starts at byte `i` (below s.size()). Bytes that do not
// form a valid sequence decode as U+FFFD, one per maximal invalid subpart
// (1 to 3 bytes), as the Unicode standard recommends; so every byte of any
// text belongs to exactly one decoded character.
Utf8Char decode_utf8(std::string_view s, std::size_t i);

// Where the line break at or after `from` ends, that is where the next line
// starts: after a LF, a CR LF, or a CR alone (the only break some model
// servers' answers carry); npos when no break follows.
std::size_t next_line_start(std::string_view text, std::size_t from);
// Whether a line starts at `pos` (0, or just after a line break).
bool is_line_start(std::string_view text, std::size_t pos);

inline bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes decoded as UTF-8, every invalid sequence replaced by U+FFFD (one per
// maximal invalid subpart, as the Unicode standard recommends).
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 bytes of one code point.
void append_utf8(std::string& out, char32_t cp);

bool is_valid_utf8(std::string_view bytes);

// Offset of the first byte that does not belong to valid UTF-8, if any.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes);

// A path as text for display, invalid UTF-8 replaced by U+FFFD.
std::string path_display(const std::filesystem::path& path);

// How a quoted text writes its control characters.
enum class QuoteStyle {
  rust_debug,  // "\0", "\u{1b}": as Rust's Debug prints a string
  toml,        // "\u001B": a TOML basic string
};

// `text` between double quotes (invalid UTF-8 replaced by U+FFFD), with
// quotes, backslashes and control characters escaped.
std::string quoted_text(std::string_view text, QuoteStyle style);

// The path between double quotes, written as quoted_text writes it in the
// Rust style: how paths appear in messages on standard output.
std::string quoted_path(const std::filesystem::path& path);

// Text made safe to print on a terminal: every control character but LF and
// TAB (C0, DEL and the C1 range U+0080-U+009F) written as an escape, so text
// from outside cannot set the title, the clipboard or clear the screen. A CR
// alone or before an LF is a line break, written as LF, so it cannot return
// over a line either. Invalid UTF-8 becomes U+FFFD.
std::string escape_for_terminal(std::string_view text);

// A path's bytes for a URI: every byte but unreserved ones and "/" as %XX
// (upper-case hex), as file URIs and trash info files write them.
std::string percent_encode_path(std::string_view bytes);
// The reverse: each valid %XX becomes its byte; anything else stays as it is.
std::string percent_decode(std::string_view text);

// Unicode White_Space trimmed from both ends.
std::string_view trim_unicode_whitespace(std::string_view text);

// UTF-8 text in a form for case-insensitive comparison: fold_case applied to
// every character, and İ lower-cased to i with a combining dot.
std::string to_lower_unicode(std::string_view text);

}  // namespace oak
