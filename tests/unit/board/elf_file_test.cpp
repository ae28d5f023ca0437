// The ELF reader against readelf on a real file (this test program), and on
// files that are not ELF or are cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "board/elf_file.hpp"
#include "board/memory_report.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace oak {
namespace {

// This test program, a real ELF file with symbols.
std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe").string(); }
// A small real ELF file.
constexpr const char* kSmallProgram = "/bin/true";

struct ReadelfSection {
  std::string type;
  std::uint64_t address = 0, size = 0;
  bool alloc = false;
};

// `readelf -S -W`: the section rows by name.
std::map<std::string, ReadelfSection> readelf_sections(const std::string& path) {
  ProcessSpec spec;
  spec.program = "readelf";
  spec.args = {"-S", "-W", path};
  auto out = run_process(spec);
  EXPECT_TRUE(out && out->status.success());
  std::map<std::string, ReadelfSection> rows;
  if (!out) return rows;
  std::istringstream in(out->out);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t close = line.find(']');
    if (line.find("  [") == std::string::npos || close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    std::string name, type, address, offset, size, entry, flags;
    if (!(fields >> name >> type >> address >> offset >> size >> entry)) continue;
    if (name == "NULL" || name == "Name") continue;  // the null section has no name
    std::getline(fields, flags);
    // Flags are letters before the numeric Lk Inf Al columns.
    std::istringstream rest(flags);
    std::string first;
    rest >> first;
    rows[name] = {type, std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16),
                  first.find('A') != std::string::npos && !std::isdigit(static_cast<unsigned char>(first[0]))};
  }
  return rows;
}

TEST(ElfFile, SectionsOfARealProgramEqualReadelfs) {
  const auto elf = board::read_elf(self_path());
  ASSERT_TRUE(elf) << elf.error().message;
  EXPECT_TRUE(elf->is_64);
  const auto rows = readelf_sections(self_path());
  ASSERT_GT(rows.size(), 20u);
  ASSERT_EQ(elf->sections.size(), rows.size());
  for (const board::ElfSection& s : elf->sections) {
    ASSERT_TRUE(rows.count(s.name)) << s.name;
    const ReadelfSection& r = rows.at(s.name);
    EXPECT_EQ(s.address, r.address) << s.name;
    EXPECT_EQ(s.size, r.size) << s.name;
    EXPECT_EQ((s.flags & board::kSectionAlloc) != 0, r.alloc) << s.name;
    EXPECT_EQ(s.type == board::kSectionNoBits, r.type == "NOBITS") << s.name;
  }
  // This test's own function is among the symbols, with its size.
  bool found = false;
  for (const auto& sym : elf->symbols)
    found |= sym.name.find("SectionsOfARealProgramEqualReadelfs") != std::string::npos && sym.size > 0;
  EXPECT_TRUE(found);
}

TEST(ElfFile, NotAnElfOrCutShortIsAnErrorWithItsReason) {
  const std::string whole = testing::read_file(kSmallProgram);
  ASSERT_GT(whole.size(), 4096u);
  const auto header = board::parse_elf(whole);
  ASSERT_TRUE(header);
  const struct {
    std::string bytes;
    const char* says;
  } cases[] = {
      {"", "not an ELF file"},
      {"#!/bin/sh\necho hello\n", "not an ELF file"},
      {whole.substr(0, 4), "not an ELF file"},
      {whole.substr(0, 40), "inside its ELF header"},
      {whole.substr(0, 200), "program headers"},
      // The section headers sit at the end of a linked file.
      {whole.substr(0, whole.size() - 10), "section headers"},
      {std::string("\x7f" "ELF\x03\x01", 6) + std::string(58, '\0'), "neither 32- nor 64-bit"},
  };
  for (const auto& c : cases) {
    const auto elf = board::parse_elf(c.bytes);
    ASSERT_FALSE(elf) << c.says;
    EXPECT_NE(elf.error().message.find(c.says), std::string::npos) << elf.error().message;
    EXPECT_EQ(board::unreadable_text(elf.error().message).rfind("❌ Cannot read the program's sections: ", 0), 0u);
  }
  // Every cut either reads or says why; none reads past the end (the
  // sanitized builds would catch it).
  for (std::size_t cut = 0; cut < whole.size(); cut += whole.size() / 97 + 1) (void)board::parse_elf(whole.substr(0, cut));
}

TEST(ElfFile, AFileThatCannotBeOpenedSaysSo) {
  testing::TempDir dir;
  const auto elf = board::read_elf((dir / "missing").string());
  ASSERT_FALSE(elf);
  EXPECT_FALSE(elf.error().message.empty());
}

}  // namespace
}  // namespace oak
