#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "build/diagnostics.hpp"

namespace oak::build {

// A failed link told as the program's problems: rustc's "linking with `…`
// failed" gives way to one row without a place per memory region that
// overflowed ("RAM overflowed by 1,024 bytes") and per symbol nothing defines
// ("undefined symbol: foo", from rust-lld or GNU ld). A failure that names
// neither stays as it is. The counts follow.
DiagnosticReport with_link_problems(DiagnosticReport report);

// A memory region a failed link overflowed, read back from its row.
struct RegionOverflow {
  std::string region;
  std::uint64_t bytes = 0;
};
std::vector<RegionOverflow> region_overflows(const DiagnosticReport& report);

}  // namespace oak::build
