#include "build/terminal_escapes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace oak::build {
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

}  // namespace
}  // namespace oak::build
