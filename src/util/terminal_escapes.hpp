#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace oak {

// The text without terminal escape sequences: colours and other CSI
// sequences, OSC strings (hyperlinks, titles) ended by BEL or ESC \, and
// two-byte escapes. A sequence cut off at the end is dropped.
std::string strip_terminal_escapes(std::string_view text);

// The same for output that arrives in pieces: a sequence split between two
// pieces is held back until it ends, so no part of it ever shows as text.
class EscapeStripper {
 public:
  // The text of `piece` without escape sequences, with what an earlier
  // piece left unfinished taken into account.
  std::string feed(std::string_view piece);

 private:
  std::string held_;  // the start of a sequence that has not ended yet
};

// A tool's captured bytes as the output log shows them: escape sequences
// dropped, invalid UTF-8 as U+FFFD.
std::string log_text_of(std::string_view bytes);

// Bytes kept of each output stream of a tool that only the log shows.
inline constexpr std::size_t kKeptToolOutput = 8 * 1024 * 1024;

}  // namespace oak
