#pragma once

#include <string_view>

namespace oak::workspace {

// Natural order of entry names: runs of digits compare by their value
// ("file2" before "file10"), letters without regard to ASCII case; names
// equal so far are ordered by fewer leading zeros, then byte by byte, so
// that the order is total.
bool natural_less(std::string_view a, std::string_view b);

}  // namespace oak::workspace
