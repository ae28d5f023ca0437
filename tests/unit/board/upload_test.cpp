/*
 * Checks what has to be settled before a program is flashed: the words of the flash command, the
 * number of bytes to load, the path of the built program and whether anything needed is missing.
 * The tests work on files made in a temporary folder, and no flashing tool is run. tiny_elf()
 * builds a small header in memory, which the size test uses whole, cut short and with one byte
 * changed. The last test starts each case from the same working settings and compares the exact
 * message.
 */
#include "board/upload.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_program.hpp"
#include "support/temp_dir.hpp"

namespace oak::board {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(UploadTest, PlaceholdersAreReplacedInEveryWord) {
  // {elf} is replaced both as a word of its own and inside a longer one; words without a
  // placeholder pass through unchanged.
  const auto argv = flash_arguments({"probe-rs", "run", "--chip", "{chip}", "{elf}", "--elf={elf}"},
                                    "/p/target/blink", "esp32c3");
  EXPECT_EQ(argv, std::vector<std::string>({"probe-rs", "run", "--chip", "esp32c3", "/p/target/blink",
                                            "--elf=/p/target/blink"}));
  EXPECT_EQ(grouped(0), "0");
  EXPECT_EQ(grouped(999), "999");
  EXPECT_EQ(grouped(12345), "12,345");
  EXPECT_EQ(grouped(1234567), "1,234,567");
}

// A 64-bit ELF header with two program headers: a LOAD of 0x1234 bytes and
// a note of 0x40 bytes, which is not loaded.
std::string tiny_elf() {
  // A header of 64 bytes and two program headers of 56 make 176. All start as zero, so only the
  // fields that matter are filled in below.
  std::string elf(64 + 2 * 56, '\0');
  auto put = [&](std::size_t at, std::uint64_t v, int n) {
    // Writes the lowest n bytes of v, the least significant first: 0x1234 in 8 bytes becomes 34 12
    // and six zeros.
    for (int i = 0; i < n; ++i) elf[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  elf.replace(0, 4, "\x7f" "ELF");
  // Byte 4 set to 2 marks a 64-bit file, and byte 5 set to 1 little-endian numbers, which is the
  // order put() writes.
  elf[4] = 2, elf[5] = 1;
  put(32, 64, 8);  // e_phoff
  put(54, 56, 2);  // e_phentsize
  put(56, 2, 2);   // e_phnum
  // The program headers start at 64 and 64 + 56 = 120. Each begins with its type, 1 for a loaded
  // segment and 4 for a note, and has its size in the file 32 bytes in.
  put(64, 1, 4), put(64 + 32, 0x1234, 8);
  put(120, 4, 4), put(120 + 32, 0x40, 8);
  return elf;
}

TEST(UploadTest, LoadableBytesCountOnlyLoadedSegmentsAndRefuseWhatIsNoElf) {
  TempDir dir;
  testing::write_file(dir / "ok", tiny_elf());
  // Counting the note as well would give 0x1274.
  EXPECT_EQ(loadable_bytes(dir / "ok").value(), 0x1234u);
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } bad[] = {
      {"text", std::string(100, 'a'), "not an ELF file"},
      {"cut", tiny_elf().substr(0, 100), "it ends at byte 100, inside its program headers"},
      // Read as a 32-bit file, its headers make no sense.
      {"elf32", [] { auto e = tiny_elf(); e[4] = 1; return e; }(), "its section headers are 0 bytes each"},
  };
  for (const auto& c : bad) {
    testing::write_file(dir / c.name, c.bytes);
    const auto got = loadable_bytes(dir / c.name);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().message, c.error) << c.name;
  }
}

TEST(UploadTest, TheProgramIsTheFirstBinForTheConfiguredTarget) {
  TempDir dir;
  testing::write_file(dir / "Cargo.toml", "[package]\nname = \"pkg\"\n[[bin]]\nname = \"blink\"\n");
  // Without a configured target there is no telling which folder holds the board's program, so
  // this is an error and not a guess at the host's build.
  EXPECT_FALSE(firmware_of(dir.path(), std::nullopt));
  EXPECT_NE(firmware_of(dir.path(), std::nullopt).error().message.find("names no target"), std::string::npos);
  testing::write_file(dir / ".cargo" / "config.toml", "[build]\ntarget = \"riscv64imac-unknown-none-elf\"\n");
  const auto firmware = firmware_of(dir.path(), std::nullopt);
  ASSERT_TRUE(firmware) << firmware.error().message;
  EXPECT_EQ(firmware->name, "blink");
  EXPECT_EQ(firmware->elf, dir / "target" / "riscv64imac-unknown-none-elf" / "release" / "blink");
  // CARGO_TARGET_DIR, relative to the project as cargo takes it.
  EXPECT_EQ(firmware_of(dir.path(), fs::path("out"))->elf,
            dir / "out" / "riscv64imac-unknown-none-elf" / "release" / "blink");
  // With no [[bin]] left, the name falls back to the package's. An absolute target folder is used
  // as it is, not placed under the project.
  testing::write_file(dir / "Cargo.toml", "[package]\nname = \"pkg\"\n");
  EXPECT_EQ(firmware_of(dir.path(), fs::path("/t"))->elf, fs::path("/t/riscv64imac-unknown-none-elf/release/pkg"));
}

TEST(UploadTest, WhatIsMissingIsSaidWithItsFixBeforeAnythingRuns) {
  TempDir dir;
  testing::write_script(dir / "flash.sh", "exit 0");
  testing::write_script(dir / "riscv.sh", "exit 0");
  testing::write_file(dir / "port", "");
  Settings ready;
  ready.start_script_path = dir / "riscv.sh";
  const struct {
    const char* name;
    std::vector<std::string> flash;
    std::string chip;
    fs::path script;
    std::string port;
    std::string says;  // empty: nothing missing
  } cases[] = {
      {"script", {}, "", dir / "riscv.sh", (dir / "port").string(), ""},
      {"tool", {(dir / "flash.sh").string(), "{elf}"}, "", {}, "", ""},
      {"no tool", {"no-such-probe-tool", "{elf}"}, "", {}, "",
       "❌ The flashing tool no-such-probe-tool is not installed (not found on the search path); install it, or name "
       "it by its full path in the setting flash_command"},
      {"no chip", {(dir / "flash.sh").string(), "--chip", "{chip}"}, "", {}, "",
       "❌ The setting flash_command uses {chip}, but the setting chip is empty; set chip to your board's chip name"},
      {"chip", {(dir / "flash.sh").string(), "--chip", "{chip}"}, "esp32c3", {}, "", ""},
      {"no script", {}, "", dir / "gone.sh", "",
       "❌ The start script " + (dir / "gone.sh").string() +
           " does not exist (setting start_script_path); or set flash_command to your flashing tool"},
      {"no port", {(dir / "flash.sh").string()}, "", {}, (dir / "ttyACM0").string(),
       "❌ The serial port " + (dir / "ttyACM0").string() +
           " is not there; plug the board in, or choose another port in 🔌 Serial (setting serial_port)"},
  };
  for (const auto& c : cases) {
    // Each case works on a fresh copy, so no setting carries over from the case before.
    Settings s = ready;
    s.flash_command = c.flash;
    s.chip = c.chip;
    // A case without a script keeps the one that exists, so only the case that names gone.sh can
    // fail over it.
    if (!c.script.empty()) s.start_script_path = c.script;
    // No problem comes back as an empty optional, which value_or turns into the text such cases
    // expect.
    EXPECT_EQ(upload_problem(s, c.port).value_or(""), c.says) << c.name;
  }
}

}  // namespace
}  // namespace oak::board
