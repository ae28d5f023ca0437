// The program reader of the memory report: any bytes either read as an ELF
// file or give a reason; what reads makes a report whose figures add up, and
// every symbol name demangles or stays as it is.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "board/elf_file.hpp"
#include "board/memory_report.hpp"
#include "board/rust_demangle.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The same bytes as a symbol name and as a linker script.
  (void)oak::board::demangle_rust(bytes);
  (void)oak::board::parse_memory_map(bytes);

  const auto elf = oak::board::parse_elf(bytes);
  if (!elf) {
    FUZZ_REQUIRE(!elf.error().message.empty());
    return 0;
  }
  const auto report = oak::board::memory_report(*elf, oak::board::board_memory_map());
  FUZZ_REQUIRE(report.largest.size() <= oak::board::kLargestSymbols);
  for (std::size_t i = 1; i < report.largest.size(); ++i) FUZZ_REQUIRE(report.largest[i - 1].size >= report.largest[i].size);
  std::uint64_t allocated = 0;
  for (const auto& s : report.sections) allocated += s.size;
  FUZZ_REQUIRE(allocated == report.text + report.rodata + report.data + report.bss + report.rest);
  for (const auto& r : report.regions) (void)oak::board::region_line(r);
  return 0;
}
