#include "util/terminal_escapes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace oak {
namespace {

TEST(StripTerminalEscapes, RemovesSequencesAndKeepsText) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain größe\n", "plain größe\n"},
      {"\x1b[1m\x1b[91merror\x1b[0m: x", "error: x"},
      {"\x1b[38;5;12mblue\x1b[m", "blue"},
      {"\x1b]8;;file:///tmp/a.rs\x1b\\a.rs\x1b]8;;\x1b\\ end", "a.rs end"},  // hyperlink, ST
      {"\x1b]0;title\x07text", "text"},                                      // OSC ended by BEL
      {"\x1b(Bascii", "ascii"},
      {"\x1b[1\xC3\xA4", "\xC3\xA4"},  // broken by a non-CSI byte: the text after it stays
      {"cut \x1b[1", "cut "},
      {"cut \x1b", "cut "},
      // Found by fuzzing: a lone ESC ending a line took the line break with it.
      {"a\x1b\nb\x1b\r\nc", "a\nb\r\nc"},
      {"a\x1b(\nb", "a\nb"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_terminal_escapes(c.in), c.out) << c.in;
}

// Output arrives in pieces cut anywhere: a sequence split across them must
// not leak its tail as text, and text after it must not be lost.
TEST(EscapeStripper, HoldsASplitSequenceUntilItEnds) {
  const std::string hostile = "\x1b[1m\x1b[91merror\x1b[0m: x\n\x1b]52;c;c2VjcmV0\x07" "after\x1b]0;t\x1b\\ok\n";
  const std::string clean = strip_terminal_escapes(hostile);
  EXPECT_EQ(clean, "error: x\nafterok\n");
  for (std::size_t cut = 0; cut <= hostile.size(); ++cut) {
    for (std::size_t cut2 = cut; cut2 <= hostile.size(); cut2 += 3) {
      EscapeStripper stripper;
      std::string out = stripper.feed(std::string_view(hostile).substr(0, cut));
      out += stripper.feed(std::string_view(hostile).substr(cut, cut2 - cut));
      out += stripper.feed(std::string_view(hostile).substr(cut2));
      ASSERT_EQ(out, clean) << "cut at " << cut << " and " << cut2;
    }
  }
}

// A title that never ends would otherwise swallow all later output.
TEST(EscapeStripper, AnEndlessSequenceIsDroppedAndTextComesBack) {
  EscapeStripper stripper;
  EXPECT_EQ(stripper.feed("a\x1b]0;" + std::string(10000, 't')), "a");
  EXPECT_EQ(stripper.feed("b\n"), "b\n");
}

}  // namespace
}  // namespace oak
