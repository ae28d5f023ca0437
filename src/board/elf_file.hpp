#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace oak::board {

// What a linked program's ELF file says about where its bytes go: the
// section headers, the loadable segments (for load addresses) and the symbol
// table. 32- and 64-bit, either byte order.
struct ElfSection {
  std::string name;
  std::uint32_t type = 0;
  std::uint64_t flags = 0;
  std::uint64_t address = 0;
  std::uint64_t size = 0;
};

struct ElfSegment {
  std::uint32_t type = 0;
  std::uint64_t virtual_address = 0;
  std::uint64_t physical_address = 0;
  std::uint64_t file_size = 0;  // the bytes a flash writes
  std::uint64_t memory_size = 0;
};

struct ElfSymbol {
  std::string name;
  std::uint64_t value = 0;
  std::uint64_t size = 0;
  std::uint8_t type = 0;  // STT_*
  std::uint16_t section = 0;
};

struct ElfFile {
  bool is_64 = true;
  std::uint16_t machine = 0;
  std::vector<ElfSection> sections;  // in header order, the null section left out
  std::vector<ElfSegment> segments;
  std::vector<ElfSymbol> symbols;    // of .symtab, the null symbol left out
};

inline constexpr std::uint32_t kSectionNoBits = 8;  // SHT_NOBITS
inline constexpr std::uint64_t kSectionAlloc = 2;   // SHF_ALLOC
inline constexpr std::uint32_t kSegmentLoad = 1;    // PT_LOAD
inline constexpr std::uint8_t kSymbolObject = 1;    // STT_OBJECT
inline constexpr std::uint8_t kSymbolFunction = 2;  // STT_FUNC

// Reads the file's bytes; the error says what is wrong ("not an ELF file",
// "it ends at byte 812, inside its section headers"), never more.
Result<ElfFile> parse_elf(std::string_view bytes);

// Reads the file at `path` whole, then parses it.
Result<ElfFile> read_elf(const std::string& path);

}  // namespace oak::board
