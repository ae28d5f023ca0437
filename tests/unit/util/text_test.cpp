/*
 * Checks the helpers that turn arbitrary bytes into text fit to show, quote, compare or put in a
 * path, mostly as tables of input and exact output. Decoding, lossy conversion, quoting and
 * terminal escaping share one rule: a broken UTF-8 sequence becomes U+FFFD, the bytes EF BF BD.
 * Inputs with a NUL are built with an explicit length, because a plain literal would end there.
 */
#include "util/text.hpp"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace oak {
namespace {

struct LossyCase {
  std::string in, out;
};

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  // A subpart is the longest start of a sequence that could still have become valid. E2 82 is one,
  // so it gives a single U+FFFD and the A after it stays. ED cannot be followed by A0, so each of
  // the surrogate's three bytes is replaced alone.
  const LossyCase cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"a\xE2\x82", "a\xEF\xBF\xBD"},                      // truncated 3-byte sequence: one U+FFFD
      {"\xE2\x82\x41", "\xEF\xBF\xBD" "A"},                  // broken by an ASCII byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: three
      {"\xF0\x9F\x93\x81", "\xF0\x9F\x93\x81"},              // U+1F4C1 kept
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // overlong
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
    // The conversion leaves a string as it is exactly when it is valid, so comparing the two
    // columns gives the expected answer.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(DecodeUtf8, GivesTheCodePointOrOneReplacementPerMaximalInvalidSubpart) {
  const struct {
    std::string bytes;
    std::size_t at;
    char32_t cp;
    // How many bytes a reader steps over. A real U+FFFD and a four-byte sequence cut after three
    // bytes both give 0xFFFD with length 3, so these two fields alone do not tell them apart.
    std::size_t len;
  } cases[] = {
      {"a", 0, U'a', 1},
      {"x\xC3\xA9", 1, 0xE9, 2},
      {"\xE4\xB8\xAD", 0, 0x4E2D, 3},
      {"\xF0\x9F\x93\x81", 0, 0x1F4C1, 4},
      {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},
      {"\xEF\xBF\xBD", 0, 0xFFFD, 3},  // a real U+FFFD
      {"\xFF", 0, 0xFFFD, 1},
      {"\x80", 0, 0xFFFD, 1},            // continuation byte alone
      {"\xE2\x82", 0, 0xFFFD, 2},        // cut off by the end
      {"\xF0\x9F\x93" "A", 0, 0xFFFD, 3},  // cut off by an ASCII byte
      {"\xC0\xAF", 0, 0xFFFD, 1},        // overlong
      {"\xE0\x80\x80", 0, 0xFFFD, 1},    // overlong
      {"\xED\xA0\x80", 0, 0xFFFD, 1},    // surrogate
      {"\xF4\x90\x80\x80", 0, 0xFFFD, 1},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    const Utf8Char d = decode_utf8(c.bytes, c.at);
    EXPECT_EQ(d.cp, c.cp) << c.bytes;
    EXPECT_EQ(d.len, c.len) << c.bytes;
  }
}

TEST(QuotedPath, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(quoted_path("/tmp/a b/Cargo.toml"), "\"/tmp/a b/Cargo.toml\"");
  // The input is x, a quote, y, a backslash, z, a line feed and w. Each of the three special
  // characters becomes a backslash pair, so the result stays on one line.
  EXPECT_EQ(quoted_path("x\"y\\z\nw"), "\"x\\\"y\\\\z\\nw\"");
}

TEST(QuotedText, WritesControlsInEachStyle) {
  struct Case {
    std::string in;
    const char* rust;
    const char* toml;
  };
  // The styles part on controls without a short form: Rust writes lower-case hex in braces without
  // padding, TOML four upper-case digits. NUL has the short form \0 in Rust only.
  const Case cases[] = {
      {"tab\there", "\"tab\\there\"", "\"tab\\there\""},
      {std::string("nul\0", 4), "\"nul\\0\"", "\"nul\\u0000\""},
      {"esc\x1b", "\"esc\\u{1b}\"", "\"esc\\u001B\""},
      {"bell\x07 del\x7f", "\"bell\\u{7} del\\u{7f}\"", "\"bell\\u0007 del\\u007F\""},
      {"caf\xC3\xA9 \xFF", "\"caf\xC3\xA9 \xEF\xBF\xBD\"", "\"caf\xC3\xA9 \xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quoted_text(c.in, QuoteStyle::rust_debug), c.rust) << c.in;
    EXPECT_EQ(quoted_text(c.in, QuoteStyle::toml), c.toml) << c.in;
  }
}

// What a terminal would obey: set its title, its clipboard, clear itself.
TEST(EscapeForTerminal, EscapesControlsButLineFeedAndTab) {
  // A hex escape in a C++ literal takes in all hex digits that follow, so "\x9B" and "2J" are
  // written as two pieces; in one piece the 2 would become part of the number.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"fn main() {\n\tloop {}\n}", "fn main() {\n\tloop {}\n}"},
      {"\x1b]52;c;cm0gLXJm\x07", "\\x1b]52;c;cm0gLXJm\\x07"},
      {"\x1b[2J\x1b]0;title\x1b\\", "\\x1b[2J\\x1b]0;title\\x1b\\"},
      // A CR alone or before an LF is a line break here, never a return over the line.
      {"a\rb\r\nc\r", "a\nb\nc\n"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"del\x7f", "del\\x7f"},
      // C1 controls: CSI alone (U+009B) starts a sequence on many terminals.
      {"\xC2\x9B" "2J \xC2\x80 \xC2\x9F", "\\u{9b}2J \\u{80} \\u{9f}"},
      // Characters just beyond the controls stay.
      {"\xC2\xA0" "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\xA6\x80", "\xC2\xA0" "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\xA6\x80"},
      {"bad \xFF", "bad \xEF\xBF\xBD"},
  };
  // The input is quoted in the failure message so that its raw sequences do not act on the
  // terminal running the tests.
  for (const auto& c : cases) EXPECT_EQ(escape_for_terminal(c.in), c.out) << quoted_text(c.in, QuoteStyle::rust_debug);
}

TEST(TrimUnicodeWhitespace, TrimsTheWholeWhiteSpaceProperty) {
  EXPECT_EQ(trim_unicode_whitespace("  hello \n"), "hello");
  EXPECT_EQ(trim_unicode_whitespace("\xC2\xA0x\xE3\x80\x80"), "x");         // U+00A0, U+3000
  EXPECT_EQ(trim_unicode_whitespace("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");     // U+200B is not White_Space
  EXPECT_EQ(trim_unicode_whitespace(" \t "), "");
  // Trimming goes on after the first character taken off: U+0085 goes, then the space in front of
  // it.
  EXPECT_EQ(trim_unicode_whitespace("a \xC2\x85"), "a");                    // U+0085
}

TEST(ToLowerUnicode, FoldsLettersBeyondAscii) {
  EXPECT_EQ(to_lower_unicode("GpIo"), "gpio");
  // Three bytes become one here, so the result can be shorter than the input and offsets into one
  // do not fit the other.
  EXPECT_EQ(to_lower_unicode("BLIN\xE2\x84\xAA"), "blink");  // KELVIN SIGN lower-cases to k
  EXPECT_EQ(to_lower_unicode("\xC3\x84RGER"), "\xC3\xA4rger");
  EXPECT_EQ(to_lower_unicode("\xD0\x9F\xD0\xA0"), "\xD0\xBF\xD1\x80");  // Cyrillic
}

TEST(PercentEncoding, EveryByteComesBackAndOnlyUnreservedOnesAndSlashStayPlain) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string encoded = percent_encode_path(all);
  EXPECT_EQ(percent_decode(encoded), all);
  std::string plain;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%') {
      // Together with the loop's own step this passes over the percent sign and its two hex
      // digits, which would otherwise be counted as plain.
      i += 2;
      continue;
    }
    plain += encoded[i];
  }
  // In ascending byte order, because the input was built that way.
  EXPECT_EQ(plain, "-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~");
  // The percent sign has to be encoded as well, or a file named "a%41" would decode to "aA".
  EXPECT_EQ(percent_encode_path("/home/ann/my file%.rs"), "/home/ann/my%20file%25.rs");
}

TEST(PercentEncoding, MalformedEscapesStayAsTheyAre) {
  // Hex digits count in either case. In "%%41" the first sign has no two hex digits after it and
  // stays, and reading goes on at the very next character, so "%41" still becomes A.
  const std::pair<const char*, const char*> cases[] = {
      {"%41%62", "Ab"}, {"%e2%82%AC", "\xE2\x82\xAC"}, {"%", "%"}, {"a%4", "a%4"}, {"%zz%4g", "%zz%4g"}, {"%%41", "%A"},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(percent_decode(text), decoded) << text;
}

}  // namespace
}  // namespace oak
