/*
 * Measures how a linked program fills the board's memory and words the result for display.
 * project_memory_map supplies the regions and board_program finds the ELF file by reading cargo's
 * environment variables and TOML files; memory_report then combines the parsed ELF with those
 * regions. The line builders at the end format the resulting RegionUse values, including those of
 * a failed link, where an overflow is added to the bytes used. Nothing is kept between calls.
 */
#include "board/memory_report.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <system_error>
#include <toml++/toml.h>

#include "board/rust_demangle.hpp"
#include "util/file_io.hpp"

namespace oak::board {
namespace fs = std::filesystem;
namespace {

// The dot keeps look-alikes out: ".text.init" counts as ".text", but ".text2" does not.
bool named(std::string_view name, std::string_view base) {
  return name == base || (name.starts_with(base) && name.size() > base.size() && name[base.size()] == '.');
}

// Where a section's bytes are loaded from, when a segment says so.
std::optional<std::uint64_t> load_address(const ElfFile& elf, const ElfSection& s) {
  // The first loadable segment that covers the section's address decides. With a segment at
  // virtual 0x80000000 and physical 0x20000000, a section at 0x80000100 is loaded from 0x20000100.
  for (const ElfSegment& seg : elf.segments) {
    if (seg.type != kSegmentLoad || s.address < seg.virtual_address ||
        s.address - seg.virtual_address >= std::max<std::uint64_t>(seg.memory_size, 1))
      continue;
    return seg.physical_address + (s.address - seg.virtual_address);
  }
  return std::nullopt;
}

// A file that is missing, unreadable or malformed gives nullopt alike, so callers go on as if it
// were not there.
std::optional<toml::table> read_toml(const fs::path& path) {
  auto text = read_whole_file(path);
  if (!text) return std::nullopt;
  try {
    return toml::parse(*text);
  } catch (...) {
    return std::nullopt;
  }
}

std::string env_or(const char* name, std::string fallback) {
  const char* v = std::getenv(name);
  // A variable set to nothing counts as unset.
  return v && *v ? std::string(v) : std::move(fallback);
}

}  // namespace

MemoryReport memory_report(const ElfFile& elf, const std::vector<MemoryRegion>& regions) {
  MemoryReport report;
  for (const MemoryRegion& r : regions) report.regions.push_back({r, 0, std::nullopt});
  for (const ElfSection& s : elf.sections) {
    // Sections without the alloc flag take no memory on the board, so they count nowhere.
    if (!(s.flags & kSectionAlloc)) continue;
    report.sections.push_back({s.name, s.address, s.size});
    if (named(s.name, ".text")) report.text += s.size;
    else if (named(s.name, ".rodata") || named(s.name, ".srodata")) report.rodata += s.size;
    else if (named(s.name, ".data") || named(s.name, ".sdata")) report.data += s.size;
    else if (named(s.name, ".bss") || named(s.name, ".sbss")) report.bss += s.size;
    else report.rest += s.size;
    // An empty section is still listed above, but charges no region.
    if (s.size == 0) continue;
    RegionUse* home = nullptr;
    for (RegionUse& use : report.regions)
      if (use.region.contains(s.address)) {
        // The start address alone picks the region, and the whole size is charged to it.
        use.used += s.size;
        home = &use;
        break;
      }
    // A section such as .bss has no bytes in the file, so it takes no room where the program is
    // loaded.
    if (s.type == kSectionNoBits) continue;
    const auto loaded = load_address(elf, s);
    if (!loaded || *loaded == s.address) continue;
    for (RegionUse& use : report.regions)
      if (&use != home && use.region.contains(*loaded)) {
        // A .data of 256 bytes that runs in RAM and is loaded from FLASH adds 256 to both.
        // Skipping home keeps a section from being charged twice to one region.
        use.used += s.size;
        break;
      }
  }
  // Aliases share an address and size: the first name stands for them.
  std::map<std::pair<std::uint64_t, std::uint64_t>, const ElfSymbol*> unique;
  for (const ElfSymbol& sym : elf.symbols) {
    if (sym.size == 0 || (sym.type != kSymbolObject && sym.type != kSymbolFunction)) continue;
    // Assembler-local labels (".L__unnamed_5", ".Lanon.…") name nothing a
    // reader can find in the source; nm leaves them out too.
    if (sym.name.starts_with(".L")) continue;
    // emplace leaves an existing entry alone, which is what makes the first name win. The pointers
    // reach into elf.symbols and are used before this function returns.
    unique.emplace(std::pair(sym.value, sym.size), &sym);
  }
  for (const auto& [key, sym] : unique) report.largest.push_back({readable_symbol(sym->name), key.first, key.second});
  std::stable_sort(report.largest.begin(), report.largest.end(), [](const SymbolUse& a, const SymbolUse& b) {
    // Equal sizes are ordered by address, so the list comes out the same each time.
    return a.size != b.size ? a.size > b.size : a.address < b.address;
  });
  if (report.largest.size() > kLargestSymbols) report.largest.resize(kLargestSymbols);
  return report;
}

Result<std::vector<MemoryRegion>> project_memory_map(const fs::path& folder) {
  std::error_code ec;
  const fs::path script = folder / "memory.x";
  // If the check itself fails, ec is set and exists gives false, so the board's map is used then
  // too. A script that exists but cannot be read or parsed is an error instead.
  if (!fs::exists(script, ec)) return board_memory_map();
  auto text = read_whole_file(script);
  if (!text) return Error{"memory.x cannot be read: " + text.error().message};
  return parse_memory_map(*text);
}

std::optional<fs::path> board_program(const fs::path& folder) {
  std::string target = env_or("CARGO_BUILD_TARGET", "");
  // CARGO_TARGET_DIR goes before CARGO_BUILD_TARGET_DIR, and both go before the config file, which
  // is asked only for what is still empty.
  std::string target_dir = env_or("CARGO_TARGET_DIR", env_or("CARGO_BUILD_TARGET_DIR", ""));
  for (const char* name : {"config.toml", "config"}) {
    const auto config = read_toml(folder / ".cargo" / name);
    if (!config) continue;
    if (target.empty()) {
      // The target may be a string or a list; of a list, the first entry is taken.
      if (auto t = (*config)["build"]["target"].value<std::string>()) target = *t;
      else if (auto* list = (*config)["build"]["target"].as_array(); list && !list->empty())
        target = list->front().value_or(std::string());
    }
    if (target_dir.empty())
      if (auto d = (*config)["build"]["target-dir"].value<std::string>()) target_dir = (folder / *d).string();
    // The first config file that parses settles the matter, and the other is not read.
    break;
  }
  if (target != build::kBoardTarget) return std::nullopt;
  const fs::path base = target_dir.empty() ? folder / "target" : fs::path(target_dir);

  std::vector<std::string> names;
  if (const auto manifest = read_toml(folder / "Cargo.toml")) {
    if (auto* bins = (*manifest)["bin"].as_array())
      for (const auto& bin : *bins)
        if (const auto* t = bin.as_table())
          if (auto n = (*t)["name"].value<std::string>()) names.push_back(*n);
    // The package name serves as the program's name when no [[bin]] entry gives one.
    if (names.empty())
      if (auto n = (*manifest)["package"]["name"].value<std::string>()) names.push_back(*n);
  }
  std::optional<fs::path> newest;
  fs::file_time_type newest_time{};
  for (const std::string& name : names)
    for (const char* profile : {"release", "debug"}) {
      const fs::path p = base / build::kBoardTarget / profile / name;
      std::error_code ec;
      if (!fs::is_regular_file(p, ec)) continue;
      const auto t = fs::last_write_time(p, ec);
      if (ec) continue;
      // On equal times the one found first stays, so release wins over debug.
      if (!newest || t > newest_time) {
        newest = p;
        newest_time = t;
      }
    }
  return newest;
}

std::string percent_text(std::uint64_t used, std::uint64_t of) {
  char buf[32];
  // A region of length zero shows 0.0 rather than dividing by zero.
  const double p = of == 0 ? 0.0 : 100.0 * static_cast<double>(used) / static_cast<double>(of);
  std::snprintf(buf, sizeof buf, "%.1f %%", p);
  return buf;
}

std::string region_line(const RegionUse& use) {
  constexpr int kCells = 16;
  const std::uint64_t used = use.used + use.overflow.value_or(0);
  const std::uint64_t of = use.region.length;
  const double fraction = of == 0 ? 1.0 : std::min(1.0, static_cast<double>(used) / static_cast<double>(of));
  // Rounds to the nearest cell: 49,152 of 131,072 is 0.375, times 16 is 6, so 6 cells are full.
  // The fraction is capped at 1, so an overflow fills the bar and goes no further.
  const int full = std::clamp(static_cast<int>(fraction * kCells + 0.5), 0, kCells);
  std::string line = use.region.name + " ▕";
  for (int i = 0; i < kCells; ++i) line += i < full ? "█" : "░";
  line += "▏ " + percent_text(used, of) + "  " + grouped(used) + " of " + grouped(of) + " bytes";
  if (use.overflow) line += " — overflowed by " + grouped(*use.overflow) + " bytes";
  return line;
}

std::string summary_line(const std::vector<RegionUse>& regions) {
  std::string line = "📊";
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const RegionUse& r = regions[i];
    // The share may pass 100: a full region of 131,072 bytes overflowed by 1,024 reads 100.8 %.
    const std::uint64_t used = r.used + r.overflow.value_or(0);
    line += i ? " · " : " ";
    line += r.region.name + " " + percent_text(used, r.region.length) + " (" + grouped(used) + " of " +
            grouped(r.region.length) + " bytes)";
    if (r.overflow) line += ", overflowed by " + grouped(*r.overflow) + " bytes";
  }
  return line;
}

std::string unreadable_text(const std::string& why) { return "❌ Cannot read the program's sections: " + why; }

}  // namespace oak::board
