#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace oak::board {

// One region of a linker script's MEMORY block.
struct MemoryRegion {
  std::string name;
  std::uint64_t origin = 0;
  std::uint64_t length = 0;
  bool contains(std::uint64_t address) const { return address >= origin && address - origin < length; }
};

// The board's own map, for a project that has no memory.x: 128 KiB of RAM
// at 0x80000000.
std::vector<MemoryRegion> board_memory_map();

// The regions of the MEMORY block of a linker script such as memory.x:
// "RAM (rwx) : ORIGIN = 0x80000000, LENGTH = 128K". Numbers in decimal,
// hex or octal with K or M, joined by + and -; comments skipped.
Result<std::vector<MemoryRegion>> parse_memory_map(std::string_view script);

}  // namespace oak::board
