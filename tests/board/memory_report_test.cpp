// The memory report of real firmware, built as the window builds it, against
// what riscv binutils say of the same program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/memory_state.hpp"
#include "board/rust_demangle.hpp"
#include "build/build_job.hpp"
#include "platform/process.hpp"
#include "support/board_toolchain.hpp"
#include "support/temp_dir.hpp"
#include "util/log_cell.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;

// Compares the board's memory report with what size, readelf and nm say of the same ELF. The
// helpers run one of these tools and parse its columns into rows; a test builds a project, lets
// MemoryState::read turn the build's result into a report, and matches sections, totals and
// symbols against the rows. The last test has a link that fails and takes its figures from the
// linker's words in the build log. This program holds 300 zeroed counters and 40 non-zero seeds,
// so that .bss and .data both have a known least size.
const std::string kProgram = testing::board_program(R"(    let mut total = 0u64;
    for i in 0..300 {
        unsafe {
            core::ptr::write_volatile(core::ptr::addr_of_mut!(COUNTS[i]), i as u32);
            total += core::ptr::read_volatile(core::ptr::addr_of!(COUNTS[i])) as u64;
            total += core::ptr::read_volatile(core::ptr::addr_of!(SEEDS[i % 40]));
        }
    }
    println!("{}: {}", GREETING, total);
    board_rt::exit(0))",
                                                    R"(use board_rt::println;

static GREETING: &str = "memory report";
static mut COUNTS: [u32; 300] = [0; 300];
static mut SEEDS: [u64; 40] = [0x5eed; 40];

)");

// Returns the tool's standard output. A tool that can't be run marks the test failed and gives an
// empty string, which the parsers below turn into no rows. One that runs but exits with an error
// also marks the test failed, yet its output is still returned.
std::string run_tool(const std::string& program, const std::vector<std::string>& args) {
  ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  auto out = run_process(spec);
  if (!out) {
    ADD_FAILURE() << program << ": " << out.error().message;
    return {};
  }
  EXPECT_TRUE(out->status.success()) << program << ": " << out->err;
  return out->out;
}

// Both numbers are printed in decimal by size -A, so plain stream extraction reads them, unlike
// nm's hexadecimal columns.
struct SizeRow {
  std::uint64_t size = 0, address = 0;
};

// `riscv64-unknown-elf-size -A`: "name size address" rows.
std::map<std::string, SizeRow> size_rows(const fs::path& elf) {
  std::map<std::string, SizeRow> rows;
  std::istringstream in(run_tool("riscv64-unknown-elf-size", {"-A", elf.string()}));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    SizeRow row;
    // The column heads and the "Total" line drop out here, because they lack a number in one of
    // the two places. Sections that are not loaded, such as debug data, do stay in the rows, so
    // callers have to filter with allocated_sections().
    if (fields >> name >> row.size >> row.address && name.starts_with(".")) rows[name] = row;
  }
  return rows;
}

// The names of the sections `readelf -S -W` flags A (allocated).
std::set<std::string> allocated_sections(const fs::path& elf) {
  std::set<std::string> names;
  std::istringstream in(run_tool("riscv64-linux-gnu-readelf", {"-S", "-W", elf.string()}));
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t close = line.find(']');
    if (line.find('[') == std::string::npos || close == std::string::npos) continue;
    // The section number is printed as "[ 1]" or "[10]", which a stream would split into two words
    // or one. Reading on from behind the bracket keeps the columns in step.
    std::istringstream fields(line.substr(close + 1));
    std::string name, type, address, offset, size, entry, flags;
    if (!(fields >> name >> type >> address >> offset >> size >> entry >> flags)) continue;
    // For a section without flags that column is blank, and the next one, a plain number, is read
    // in its place. It holds no "A", so the section is still left out.
    if (flags.find('A') != std::string::npos) names.insert(name);
  }
  return names;
}

// Address and size are parsed from hexadecimal. In a list made with -C the name is the demangled
// one and may hold spaces.
struct NmRow {
  std::uint64_t address = 0, size = 0;
  std::string name;
};

// `nm -S` (with -C: demangled) symbols that have a size, in nm's order.
std::vector<NmRow> nm_rows(const fs::path& elf, bool demangled) {
  std::vector<std::string> args = {"-S", "-n"};
  if (demangled) args.push_back("-C");
  args.push_back(elf.string());
  std::vector<NmRow> rows;
  std::istringstream in(run_tool("riscv64-unknown-elf-nm", args));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string address, size, type;
    // For a symbol without a size nm leaves that column out, so "80000000 T _start" puts "T" in
    // size and "_start" in type. The length check drops such lines before std::stoull, which would
    // throw on "T".
    if (!(fields >> address >> size >> type) || type.size() != 1) continue;
    NmRow row{std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16), {}};
    // A demangled name such as "<u32 as core::fmt::Display>::fmt" holds spaces, so the rest of the
    // line is taken and not just one word.
    std::getline(fields >> std::ws, row.name);
    // The letters stand for code, read-only data, initialized data and zeroed data; lower case
    // marks local symbols.
    if (std::string("tTrRdDbB").find(type[0]) != std::string::npos) rows.push_back(std::move(row));
  }
  return rows;
}

class BoardMemoryReport : public testing::BoardToolchainFixture {
 protected:
  // One test sets RUSTFLAGS for the whole process, so it is removed here before another test's
  // cargo could inherit it.
  void TearDown() override {
    ::unsetenv("RUSTFLAGS");
  }

  fs::path project(const std::string& name, const std::string& main_rs) {
    return testing::write_board_project(dir_.path(), name, main_rs, *chain_);
  }

  // Built as the window's build runs cargo, with its log.
  std::shared_ptr<const build::BuildResult> build(const fs::path& root) {
    // The worker is called directly on the test's thread, so cargo is done when build() returns.
    // The default stop_token can never ask for a stop. The result may be null after a failure, so
    // callers assert it before they use it.
    build::CargoWork work{.path = root, .cells = {log_, SharedCell<bool>(false)}, .ctx = {}, .build_only = true};
    auto outcome = build::run_cargo_worker(work, std::stop_token());
    EXPECT_TRUE(outcome.result) << log_.get();
    return outcome.result;
  }

  testing::TempDir dir_;
  LogCell log_;
};

TEST_F(BoardMemoryReport, FiguresEqualWhatBinutilsSayOfTheSameProgram) {
  const fs::path root = project("report", kProgram);
  const auto result = build(root);
  ASSERT_TRUE(result && result->succeeded) << log_.get();
  const board::MemoryOutcome outcome = board::MemoryState::read(*result);
  ASSERT_TRUE(outcome.report) << outcome.error;
  const board::MemoryReport& report = *outcome.report;
  ASSERT_EQ(report.elf, root / "target" / build::kBoardTarget / "debug" / "report");

  const auto rows = size_rows(report.elf);
  const auto allocated = allocated_sections(report.elf);
  // An incomplete list from readelf would weaken the sum and the count below, so the main sections
  // must be in it first.
  ASSERT_TRUE(allocated.count(".text") && allocated.count(".data") && allocated.count(".bss")) << "readelf -S";
  std::size_t compared = 0;
  std::uint64_t in_ram = 0;
  for (const board::SectionUse& s : report.sections) {
    ASSERT_TRUE(rows.count(s.name)) << s.name;
    EXPECT_EQ(s.size, rows.at(s.name).size) << s.name;
    EXPECT_EQ(s.address, rows.at(s.name).address) << s.name;
    ++compared;
  }
  for (const auto& [name, row] : rows) {
    if (!allocated.count(name)) continue;
    // RAM runs from 0x80000000 up to and including 0x8001FFFF. A section is counted whole by its
    // start address, .bss too, although it takes no room in the file.
    if (row.address >= 0x80000000 && row.address < 0x80000000 + 128 * 1024) in_ram += row.size;
  }
  // The loop above shows that each reported section is right; an allocated section the report left
  // out would show only in this count.
  EXPECT_EQ(compared, allocated.size());
  EXPECT_EQ(report.text, rows.at(".text").size);
  EXPECT_EQ(report.rodata, rows.at(".rodata").size);
  EXPECT_EQ(report.data, rows.at(".data").size);
  EXPECT_EQ(report.bss, rows.at(".bss").size);
  // The statics are where their kind puts them: 40 seeds in .data, 300 counts in .bss.
  EXPECT_GE(report.data, 40u * 8);
  // The counters take 1,200 bytes and the seeds 320. These are lower bounds, as the runtime may
  // add data of its own.
  EXPECT_GE(report.bss, 300u * 4);
  ASSERT_EQ(report.regions.size(), 1u);
  EXPECT_EQ(report.regions[0].region.name, "RAM");
  EXPECT_EQ(report.regions[0].used, in_ram);

  // The build's log ends with the summary.
  board::MemoryState state;
  // take() appends the summary to the log, so the log is read only after it.
  state.take(outcome, log_);
  const std::string expected = "📊 RAM " + board::percent_text(in_ram, 131072) + " (" + board::grouped(in_ram) +
                               " of 131,072 bytes)\n";
  EXPECT_TRUE(log_.get().ends_with(expected)) << log_.get();
}

// The 20 largest symbols are nm's, under the names `nm -C` gives them, in
// both manglings: the project's own code in v0, the prebuilt core in legacy.
TEST_F(BoardMemoryReport, LargestSymbolsAndTheirNamesAreNmsInBothManglings) {
  ::setenv("RUSTFLAGS", "-C link-arg=-Tmemory.x -C link-arg=-Tlink.x -C symbol-mangling-version=v0", 1);
  // RUSTFLAGS replaces the rustflags of cargo's configuration instead of adding to them, so the
  // variable names both linker scripts again besides choosing the mangling. Cargo inherits it, so
  // it has to be set before this build.
  const fs::path root = project("symbols", kProgram);
  const auto result = build(root);
  ASSERT_TRUE(result && result->succeeded) << log_.get();
  const board::MemoryOutcome outcome = board::MemoryState::read(*result);
  ASSERT_TRUE(outcome.report) << outcome.error;
  const fs::path elf = outcome.report->elf;

  // Both lists are sorted by address, so row i is the same symbol in each, once mangled and once
  // readable. The address check in the loop guards that pairing.
  const auto raw = nm_rows(elf, false);
  const auto named = nm_rows(elf, true);
  ASSERT_EQ(raw.size(), named.size());
  int legacy = 0, v0 = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    ASSERT_EQ(raw[i].address, named[i].address);
    const bool is_legacy = raw[i].name.starts_with("_ZN"), is_v0 = raw[i].name.starts_with("_R");
    legacy += is_legacy;
    v0 += is_v0;
    EXPECT_EQ(board::readable_symbol(raw[i].name), named[i].name) << raw[i].name;
  }
  // Without these lower bounds the loop would also pass on a program that holds no names of one of
  // the manglings.
  EXPECT_GE(legacy, 5);
  EXPECT_GE(v0, 5);

  // nm's largest, one per place (folded code has several names), larger
  // first and earlier first among equals.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::set<std::string>> unique;
  for (const NmRow& row : named)
    if (row.size > 0) unique[std::pair(row.address, row.size)].insert(row.name);
  std::vector<NmRow> largest;
  for (const auto& [key, names] : unique) largest.push_back({key.first, key.second, {}});
  std::stable_sort(largest.begin(), largest.end(),
                   [](const NmRow& a, const NmRow& b) { return a.size != b.size ? a.size > b.size : a.address < b.address; });
  // Taking the smaller count matters: a plain resize to 20 would fill a shorter list with empty
  // rows.
  largest.resize(std::min<std::size_t>(largest.size(), 20));
  ASSERT_EQ(outcome.report->largest.size(), largest.size());
  ASSERT_GE(largest.size(), 10u);
  for (std::size_t i = 0; i < largest.size(); ++i) {
    EXPECT_EQ(outcome.report->largest[i].size, largest[i].size) << i;
    EXPECT_EQ(outcome.report->largest[i].address, largest[i].address) << i;
    EXPECT_TRUE(unique.at({largest[i].address, largest[i].size}).count(outcome.report->largest[i].name))
        << outcome.report->largest[i].name;
  }
}

TEST_F(BoardMemoryReport, AStaticArrayTooLargeForRamShowsTheRegionOverflowed) {
  const fs::path root =
      project("overflow", testing::board_program("    unsafe { core::ptr::write_volatile(core::ptr::addr_of_mut!("
                                                 "SAMPLES) as *mut u8, 1) };\n    board_rt::exit(0)",
                                                 "static mut SAMPLES: [u8; 200 * 1024] = [0; 200 * 1024];\n\n"));
  const auto result = build(root);
  ASSERT_TRUE(result);
  ASSERT_FALSE(result->succeeded);
  const std::string log = log_.get();
  const std::size_t by = log.find("overflowed by ");
  ASSERT_NE(by, std::string::npos) << log;
  ASSERT_NE(log.find("section '.bss' will not fit in region 'RAM'"), std::string::npos) << log;
  // std::stoull starts behind the 14 characters of "overflowed by " and stops at the space after
  // the digits.
  const std::uint64_t bytes = std::stoull(log.substr(by + 14));

  const board::MemoryOutcome outcome = board::MemoryState::read(*result);
  ASSERT_TRUE(outcome.report);
  ASSERT_EQ(outcome.report->regions.size(), 1u);
  const board::RegionUse& ram = outcome.report->regions[0];
  ASSERT_TRUE(ram.overflow);
  EXPECT_EQ(*ram.overflow, bytes);
  // The array alone is 200 - 128 = 72 KiB, or 73,728 bytes, too large. The program's code needs
  // room in RAM as well, so the overflow must be greater than that.
  EXPECT_GT(bytes, 200u * 1024 - 128 * 1024);
  EXPECT_TRUE(board::region_line(ram).ends_with(" — overflowed by " + board::grouped(bytes) + " bytes"))
      << board::region_line(ram);
  // The failed link leaves no program to read sections from, so the report has only the region.
  EXPECT_TRUE(outcome.report->sections.empty());
}

}  // namespace
}  // namespace oak
