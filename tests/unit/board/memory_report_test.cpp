// The memory report's own parts: the memory map, the figures' wording, the
// program a build leaves, and the report of a failed link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board/memory_state.hpp"
#include "build/build_result.hpp"
#include "support/temp_dir.hpp"
#include "util/log_cell.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using board::MemoryRegion;

// The template is read from the source tree, so a change to the region's name, origin or length in
// memory.x fails here. The expected length is 128 * 1024 = 131,072 bytes.
TEST(MemoryMap, TheBoardsTemplateIsOneRegionOf128KiBAt0x80000000) {
  const auto map =
      board::parse_memory_map(testing::read_file(fs::path(OAKBENCH_SOURCE_DIR) / "assets" / "templates" / "memory.x"));
  ASSERT_TRUE(map) << map.error().message;
  ASSERT_EQ(map->size(), 1u);
  EXPECT_EQ((*map)[0].name, "RAM");
  EXPECT_EQ((*map)[0].origin, 0x80000000u);
  EXPECT_EQ((*map)[0].length, 128u * 1024);
}

// org and o stand for ORIGIN, len and l for LENGTH, and the attributes in brackets may be left
// out. Values may be sums: 0x80000000 + 0x100 gives 0x80000100, and 128K - 256 gives 130,816. Both
// comment styles are skipped, and the "> FLASH" after the MEMORY block adds no fourth region.
TEST(MemoryMap, RegionsWithAttributesCommentsAndArithmetic) {
  const auto map = board::parse_memory_map(R"(/* two regions */
MEMORY
{
  FLASH (rx) : ORIGIN = 0x20000000, LENGTH = 4M   // the chip's flash
  RAM (rwx)  : org = 0x80000000 + 0x100, len = 128K - 256
  TINY       : o = 4096, l = 010
}
SECTIONS { .text : { *(.text) } > FLASH }
)");
  ASSERT_TRUE(map) << map.error().message;
  ASSERT_EQ(map->size(), 3u);
  EXPECT_EQ((*map)[0].name, "FLASH");
  EXPECT_EQ((*map)[0].origin, 0x20000000u);
  EXPECT_EQ((*map)[0].length, 4u << 20);
  EXPECT_EQ((*map)[1].origin, 0x80000100u);
  EXPECT_EQ((*map)[1].length, 128u * 1024 - 256);
  EXPECT_EQ((*map)[2].origin, 4096u);
  EXPECT_EQ((*map)[2].length, 8u);  // octal
}

TEST(MemoryMap, BrokenScriptsSayWhat) {
  const struct {
    const char* script;
    // Only a part of the message, so the words around it can change without breaking the test.
    const char* says;
  } cases[] = {
      {"SECTIONS {}", "no MEMORY block"},
      {"MEMORY { RAM : ORIGIN = 0x80000000, LENGTH = 128K", "not closed"},
      {"MEMORY { RAM : ORIGIN = 0x80000000 LENGTH = 128K }", "lacks a ','"},
      {"MEMORY { RAM : ORIGIN = start, LENGTH = 128K }", "not a number (\"start\")"},
      {"MEMORY { RAM : BASE = 0, LENGTH = 1 }", "unknown field BASE"},
      {"MEMORY { }", "names no region"},
      {"", "no MEMORY block"},
  };
  for (const auto& c : cases) {
    const auto map = board::parse_memory_map(c.script);
    ASSERT_FALSE(map) << c.script;
    EXPECT_NE(map.error().message.find(c.says), std::string::npos) << c.script << " -> " << map.error().message;
  }
}

// The bar has 16 cells: 49,152 of 131,072 bytes is 37.5 %, which fills 6 of them. It stops at 16
// however large the figure is, while the percentage goes on: 2^40 bytes in a region of 2^17 is
// 2^23 times its size, or 838,860,800 %.
TEST(MemoryFigures, BarPercentAndBytesAsTheViewAndLogShowThem) {
  const MemoryRegion ram{"RAM", 0x80000000, 131072};
  const struct {
    std::uint64_t used;
    // Bytes that did not fit, counted on top of used: 131,072 + 1,024 gives the 132,096 shown,
    // which is 100.8 % of the region.
    std::optional<std::uint64_t> overflow;
    const char* line;
  } cases[] = {
      {49152, {}, "RAM ▕██████░░░░░░░░░░▏ 37.5 %  49,152 of 131,072 bytes"},
      {0, {}, "RAM ▕░░░░░░░░░░░░░░░░▏ 0.0 %  0 of 131,072 bytes"},
      {131072, {}, "RAM ▕████████████████▏ 100.0 %  131,072 of 131,072 bytes"},
      {131072, 1024, "RAM ▕████████████████▏ 100.8 %  132,096 of 131,072 bytes — overflowed by 1,024 bytes"},
      // Far more than the region: a section header that claims a terabyte.
      {1ull << 40, {}, "RAM ▕████████████████▏ 838860800.0 %  1,099,511,627,776 of 131,072 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(board::region_line({ram, c.used, c.overflow}), c.line);
  EXPECT_EQ(board::summary_line({{ram, 49152, {}}}), "📊 RAM 37.5 % (49,152 of 131,072 bytes)");
  // Regions keep their order and are joined by a dot, with the overflow told after the region it
  // belongs to. 12,345 of 4,194,304 bytes is 0.29 %, rounded to 0.3.
  EXPECT_EQ(board::summary_line({{{"FLASH", 0, 4 << 20}, 12345, {}}, {ram, 131072, 1024}}),
            "📊 FLASH 0.3 % (12,345 of 4,194,304 bytes) · RAM 100.8 % (132,096 of 131,072 bytes), overflowed by "
            "1,024 bytes");
}

TEST(MemoryFigures, DataLoadedFromFlashCountsInBothRegions) {
  board::ElfFile elf;
  // .debug_info has no flags and no address, so it takes no memory on the board and is left out:
  // six sections go in, five are reported. .uninit holds no bytes in the file, as .bss does, but
  // is counted under rest and not under bss.
  elf.sections = {
      {".text", 1, 6, 0x20000000, 1000},
      {".rodata", 1, 2, 0x20000400, 200},
      {".data", 1, 3, 0x80000000, 64},
      {".bss", board::kSectionNoBits, 3, 0x80000040, 512},
      {".uninit", board::kSectionNoBits, 3, 0x80000240, 16},
      {".debug_info", 1, 0, 0, 9999},
  };
  // Each segment gives the address it runs at, then the one it is loaded from. The second runs in
  // RAM at 0x80000000 but is stored in flash at 0x20000500, so its 64 bytes count in both regions:
  // 1,264 in FLASH and 592 in RAM.
  elf.segments = {{board::kSegmentLoad, 0x20000000, 0x20000000, 1200},
                  {board::kSegmentLoad, 0x80000000, 0x20000500, 64},
                  {board::kSegmentLoad, 0x80000040, 0x80000040, 528}};
  // Six symbols leave two in the list of the largest. The two names at 0x20000010 with the same
  // size count once, and the section symbol, the .Lanon constant and the symbol of size 0 are
  // dropped. BUFFER with 512 bytes then comes before the function with 300, whose name is shown
  // demangled.
  elf.symbols = {{"_ZN4core3fmt5write17h1cfbff82635cf1daE", 0x20000010, 300, board::kSymbolFunction, 1},
                 {"alias_of_write", 0x20000010, 300, board::kSymbolFunction, 1},
                 {"BUFFER", 0x80000040, 512, board::kSymbolObject, 4},
                 {"section_symbol", 0x20000000, 1000, 3, 1},
                 {".Lanon.924dfc59bdd03ce01e78daaaece48d56.8", 0x20000400, 150, board::kSymbolObject, 2},
                 {"no_size", 0x20000000, 0, board::kSymbolFunction, 1}};
  const auto report = board::memory_report(elf, {{"FLASH", 0x20000000, 0x10000}, {"RAM", 0x80000000, 0x1000}});
  EXPECT_EQ(report.regions[0].used, 1000u + 200 + 64);
  EXPECT_EQ(report.regions[1].used, 64u + 512 + 16);
  EXPECT_EQ(report.text, 1000u);
  EXPECT_EQ(report.rodata, 200u);
  EXPECT_EQ(report.data, 64u);
  EXPECT_EQ(report.bss, 512u);
  EXPECT_EQ(report.rest, 16u);
  EXPECT_EQ(report.sections.size(), 5u);
  ASSERT_EQ(report.largest.size(), 2u);
  EXPECT_EQ(report.largest[0].name, "BUFFER");
  EXPECT_EQ(report.largest[1].name, "core::fmt::write");
}

TEST(MemoryState, AFailedLinkShowsTheOverflowedRegionAndTheLogSaysSo) {
  testing::TempDir dir;
  const std::string stderr_text =
      testing::read_file(fs::path(OAKBENCH_SOURCE_DIR) / "tests" / "fixtures" / "link_errors" / "ram_overflow_lld.stderr");
  const build::BuildResult result = build::read_build_result(stderr_text, dir.path(), 1 << 20);
  // The folder is empty, so there is no built program to measure; the overflow has to come from
  // the linker's saved message.
  const auto outcome = board::MemoryState::read(result);
  ASSERT_TRUE(outcome.report);
  ASSERT_EQ(outcome.report->regions.size(), 1u);
  const auto& ram = outcome.report->regions[0];
  ASSERT_TRUE(ram.overflow);
  EXPECT_EQ(ram.region.length, 131072u);
  EXPECT_EQ(board::region_line(ram).substr(0, 4), "RAM ");

  LogCell log("cargo's output");
  board::MemoryState state;
  // read() only works out an outcome. take() puts it into the state and adds the summary to the
  // log, on a new line even though the text already there does not end with one.
  state.take(outcome, log);
  EXPECT_TRUE(log.get().starts_with("cargo's output\n📊 RAM ")) << log.get();
  EXPECT_NE(log.get().find(", overflowed by " + board::grouped(*ram.overflow) + " bytes\n"), std::string::npos);
  ASSERT_TRUE(state.report());
  // The generation rises from 0 to 1 with the new report; an outcome that is not for the board
  // leaves it at 0.
  EXPECT_EQ(state.generation(), 1u);
}

TEST(MemoryState, OtherFailuresAndOtherTargetsLeaveTheReportAlone) {
  testing::TempDir dir;
  build::BuildResult failed;
  failed.folder = dir.path();
  // A failed build that tells of no memory overflow is treated like a build for another target.
  EXPECT_TRUE(board::MemoryState::read(failed).not_for_board);

  // Built, but for the host: no report.
  testing::write_file(dir / "Cargo.toml", "[package]\nname = \"host\"\nversion = \"0.1.0\"\n");
  // The literal is split because a hex escape takes in every hex digit that follows, and the E of
  // ELF would be one of them.
  testing::write_file(dir / "target" / "debug" / "host", "\x7f" "ELF");
  build::BuildResult host = failed;
  host.succeeded = true;
  EXPECT_TRUE(board::MemoryState::read(host).not_for_board);

  LogCell log("kept");
  board::MemoryState state;
  state.take(board::MemoryState::read(host), log);
  EXPECT_EQ(log.get(), "kept");
  EXPECT_EQ(state.generation(), 0u);
}

TEST(MemoryState, AProgramThatIsNoElfIsSaidNotShown) {
  testing::TempDir dir;
  // The binary's name differs from the package's, so the program has to be looked up as fw-bin;
  // looking for fw would find nothing.
  testing::write_file(dir / "Cargo.toml", "[package]\nname = \"fw\"\nversion = \"0.1.0\"\n\n[[bin]]\nname = \"fw-bin\"\n");
  testing::write_file(dir / ".cargo" / "config.toml", "[build]\ntarget = \"riscv64imac-unknown-none-elf\"\n");
  testing::write_file(dir / "target" / "riscv64imac-unknown-none-elf" / "release" / "fw-bin", "#!/bin/sh\n");
  build::BuildResult built;
  built.folder = dir.path();
  built.succeeded = true;
  const auto outcome = board::MemoryState::read(built);
  // The build is for the board, so an unreadable program gives an error to show instead of being
  // passed over like a host build.
  EXPECT_FALSE(outcome.not_for_board);
  EXPECT_FALSE(outcome.report);
  EXPECT_EQ(outcome.error, "❌ Cannot read the program's sections: not an ELF file");
}

TEST(BoardProgram, TheNewerOfReleaseAndDebugUnderTheTargetFolderCargoUses) {
  testing::TempDir dir;
  testing::write_file(dir / "Cargo.toml", "[package]\nname = \"blinky\"\nversion = \"0.1.0\"\n");
  // target-dir moves the build output from target to out, and the lookup has to follow it.
  testing::write_file(dir / ".cargo" / "config.toml",
                      "[build]\ntarget = \"riscv64imac-unknown-none-elf\"\ntarget-dir = \"out\"\n");
  const fs::path release = dir / "out" / "riscv64imac-unknown-none-elf" / "release" / "blinky";
  const fs::path debug = dir / "out" / "riscv64imac-unknown-none-elf" / "debug" / "blinky";
  EXPECT_FALSE(board::board_program(dir.path()));
  testing::write_file(release, "r");
  testing::write_file(debug, "d");
  // The times are set by hand because two files written one after the other may carry the same
  // time. Five seconds either way decides which build counts as the newer.
  fs::last_write_time(release, fs::last_write_time(debug) + std::chrono::seconds(5));
  EXPECT_EQ(board::board_program(dir.path()), release);
  fs::last_write_time(debug, fs::last_write_time(release) + std::chrono::seconds(5));
  EXPECT_EQ(board::board_program(dir.path()), debug);

  // Both programs are still on disk under out, but the new configuration names neither that folder
  // nor that target, so they must not be found.
  testing::write_file(dir / ".cargo" / "config.toml", "[build]\ntarget = \"thumbv7em-none-eabihf\"\n");
  EXPECT_FALSE(board::board_program(dir.path()));
}

}  // namespace
}  // namespace oak
