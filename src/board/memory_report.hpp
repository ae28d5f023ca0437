#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/elf_file.hpp"
#include "board/memory_map.hpp"
#include "board/upload.hpp"
#include "build/setup_errors.hpp"
#include "util/result.hpp"

namespace oak::board {

// How full one region is.
struct RegionUse {
  MemoryRegion region;
  std::uint64_t used = 0;
  // From a link that failed because a section did not fit.
  std::optional<std::uint64_t> overflow;
};

// An allocated section: where it lives and how large it is.
struct SectionUse {
  std::string name;
  std::uint64_t address = 0;
  std::uint64_t size = 0;
};

struct SymbolUse {
  std::string name;  // demangled where it is Rust's
  std::uint64_t address = 0;
  std::uint64_t size = 0;
};

// The bytes of a linked program by region, by kind and by symbol.
struct MemoryReport {
  std::filesystem::path elf;
  std::vector<RegionUse> regions;
  std::vector<SectionUse> sections;
  // The split: .text, .rodata, .data, .bss (with their .s* small-data
  // kin and .name.* children) and every other allocated section.
  std::uint64_t text = 0, rodata = 0, data = 0, bss = 0, rest = 0;
  std::vector<SymbolUse> largest;  // the largest first
};

inline constexpr std::size_t kLargestSymbols = 20;

// The report of `elf` against `regions`. A section counts in the region of
// its address and, when its bytes are loaded elsewhere (.data copied from
// FLASH), in the region they are loaded into too.
MemoryReport memory_report(const ElfFile& elf, const std::vector<MemoryRegion>& regions);

// The regions of the project in `folder`: its memory.x, or the board's map
// when it has none.
Result<std::vector<MemoryRegion>> project_memory_map(const std::filesystem::path& folder);

// The program a build of the project in `folder` linked for the board:
// target/riscv64imac-unknown-none-elf/{release,debug}/<bin> (the newer of
// the two), under the target folder cargo uses. None when the project is not
// built for the board's target (its .cargo/config.toml names another, or
// none) or no program is there.
std::optional<std::filesystem::path> board_program(const std::filesystem::path& folder);

// "RAM ▕██████░░░░░░░░░░▏ 37.5 %  49,152 of 131,072 bytes", with
// " — overflowed by 1,024 bytes" after a failed link.
std::string region_line(const RegionUse& use);
// "📊 RAM 37.5 % (49,152 of 131,072 bytes)", the regions joined by " · ".
std::string summary_line(const std::vector<RegionUse>& regions);
// "37.5 %"
std::string percent_text(std::uint64_t used, std::uint64_t of);
// "49,152" is grouped() of board/upload.hpp.

// What the view says when the ELF cannot be read.
std::string unreadable_text(const std::string& why);

}  // namespace oak::board
