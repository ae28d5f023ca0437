#pragma once

#include <string>
#include <string_view>

namespace oak {

// The body of the prompt request: {"prompt":"..."} written compactly, with
// quotation mark, backslash and control characters escaped (\u00xx in lower
// case where no short escape exists) and everything else, non-ASCII
// included, as plain UTF-8. Bytes that are not UTF-8 are sent as U+FFFD.
std::string prompt_body(std::string_view prompt);

}  // namespace oak
