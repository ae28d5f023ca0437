#include "util/text.hpp"

#include <gtest/gtest.h>

namespace oak {
namespace {

struct LossyCase {
  std::string in, out;
};

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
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
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(QuotedPath, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(quoted_path("/tmp/a b/Cargo.toml"), "\"/tmp/a b/Cargo.toml\"");
  EXPECT_EQ(quoted_path("x\"y\\z\nw"), "\"x\\\"y\\\\z\\nw\"");
}

TEST(TrimUnicodeWhitespace, TrimsTheWholeWhiteSpaceProperty) {
  EXPECT_EQ(trim_unicode_whitespace("  hello \n"), "hello");
  EXPECT_EQ(trim_unicode_whitespace("\xC2\xA0x\xE3\x80\x80"), "x");         // U+00A0, U+3000
  EXPECT_EQ(trim_unicode_whitespace("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");     // U+200B is not White_Space
  EXPECT_EQ(trim_unicode_whitespace(" \t "), "");
  EXPECT_EQ(trim_unicode_whitespace("a \xC2\x85"), "a");                    // U+0085
}

TEST(ToLowerUnicode, FoldsLettersBeyondAscii) {
  EXPECT_EQ(to_lower_unicode("GpIo"), "gpio");
  EXPECT_EQ(to_lower_unicode("BLIN\xE2\x84\xAA"), "blink");  // KELVIN SIGN lower-cases to k
  EXPECT_EQ(to_lower_unicode("\xC3\x84RGER"), "\xC3\xA4rger");
  EXPECT_EQ(to_lower_unicode("\xD0\x9F\xD0\xA0"), "\xD0\xBF\xD1\x80");  // Cyrillic
}

}  // namespace
}  // namespace oak
