#pragma once

#include <string>
#include <string_view>

namespace oak::build {

// The text without terminal escape sequences: colours and other CSI
// sequences, OSC strings (hyperlinks, titles) ended by BEL or ESC \, and
// two-byte escapes. A sequence cut off at the end is dropped.
std::string strip_terminal_escapes(std::string_view text);

}  // namespace oak::build
