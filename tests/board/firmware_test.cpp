// Firmware built by the board tool chain of the tests, in a project laid out
// by the editor's own save, and run under QEMU's virt machine.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "build/build_result.hpp"
#include "build/setup_errors.hpp"
#include "platform/process.hpp"
#include "support/board_toolchain.hpp"
#include "support/temp_dir.hpp"
#include "util/log_cell.hpp"
#include "util/terminal_escapes.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::board_program;
using testing::TempDir;

// Builds Rust firmware for this bare-metal RISC-V target and judges it from outside: by its ELF
// header, by its output and exit status under QEMU, or by what the compiler and linker say when a
// build fails. A test writes a project, builds it in release mode and, if it should run, boots the
// image at the path elf() gives. The target's name is an argument of the build and a part of that
// path, so both use this constant. One test also passes a linker error to the reader behind the
// Problems view.
constexpr const char* kTarget = "riscv64imac-unknown-none-elf";

class FirmwareTest : public testing::BoardToolchainFixture {
 protected:
  fs::path write_project(const std::string& name, const std::string& main_rs) {
    return testing::write_board_project(dir_.path(), name, main_rs, *chain_);
  }

  // Runs one program to its end with the tool chain's extra environment. If run_process returns an
  // error, the test is marked failed and an empty output comes back, so the caller goes on. A
  // non-zero exit status is no failure here, because several tests expect one.
  ProcessOutput run(const std::string& program, std::vector<std::string> args, const fs::path& cwd = {}) {
    ProcessSpec process;
    process.program = program;
    process.args = std::move(args);
    process.working_directory = cwd;
    process.extra_env = chain_->extra_env;
    auto result = run_process(process);
    if (!result) {
      // An ASSERT macro can't be used in a function that returns a value, so the failure is added
      // and the return is written out.
      ADD_FAILURE() << program << ": " << result.error().message;
      return {};
    }
    return std::move(result).value();
  }

  // `cargo build --release` as the board's manifests are built.
  ProcessOutput build(const fs::path& root) {
    return run(chain_->cargo.string(), {"build", "--release", "--target", kTarget}, root);
  }

  // Only composes the path and does not look for the file, so tests of failing builds can use it
  // to show that no image was left.
  static fs::path elf(const fs::path& root, const std::string& name) {
    return root / "target" / kTarget / "release" / name;
  }

  // The virt machine with no firmware of its own: the ELF is loaded into RAM
  // and started at 0x80000000. `timeout` ends a program that never exits.
  ProcessOutput boot(const fs::path& image) {
    // timeout passes QEMU's own status through, or exits with 124 when it had to end it, so a
    // hanging program can't be taken for one that exits with 0, 3 or 101. With the monitor off,
    // standard output carries the UART's text.
    return run("timeout", {"120", "qemu-system-riscv64", "-machine", "virt", "-bios", "none", "-nographic",
                           "-monitor", "none", "-serial", "stdio", "-kernel", image.string()});
  }

  TempDir dir_;
};

TEST_F(FirmwareTest, BuildsARiscVImageThatPrintsOnTheUartAndExitsCleanly) {
  const auto root = write_project("greeting", board_program(R"(    let mut sum = 0u32;
    for i in 1..=10 {
        sum += i;
    }
    println!("board: sum of 1..=10 is {}", sum);
    board_rt::exit(0))",
                                             "use board_rt::println;\n\n"));
  // Cargo reads .cargo/config.toml from the folder it runs in or one above, which is why build()
  // runs in the project's root.
  ASSERT_TRUE(fs::is_regular_file(root / ".cargo" / "config.toml"));
  ASSERT_TRUE(fs::is_regular_file(root / "memory.x"));

  const auto built = build(root);
  ASSERT_TRUE(built.status.success()) << built.err;

  const auto header = run("riscv64-linux-gnu-readelf", {"-h", elf(root, "greeting").string()});
  ASSERT_TRUE(header.status.success()) << header.err;
  EXPECT_NE(header.out.find("ELF64"), std::string::npos) << header.out;
  EXPECT_NE(header.out.find("RISC-V"), std::string::npos) << header.out;
  // The start of the virt machine's RAM, which the header shows as the entry point.
  EXPECT_NE(header.out.find("0x80000000"), std::string::npos) << header.out;

  const auto booted = boot(elf(root, "greeting"));
  EXPECT_EQ(booted.status.code, 0) << booted.out << booted.err;
  EXPECT_EQ(booted.status.signal, 0);
  // The number is computed on the board, so the line proves the code ran.
  EXPECT_NE(booted.out.find("board: sum of 1..=10 is 55\n"), std::string::npos) << booted.out;
}

// The status given to board_rt::exit has to come out of QEMU unchanged. A panic must give 101, the
// status a panicking Rust program on a host exits with too.
TEST_F(FirmwareTest, AFailingOrPanickingProgramEndsQemuWithItsStatus) {
  const auto root = write_project("failing", board_program(R"(    board_rt::println!("about to fail");
    board_rt::exit(3))"));
  ASSERT_TRUE(build(root).status.success());
  const auto failed = boot(elf(root, "failing"));
  EXPECT_EQ(failed.status.code, 3) << failed.out << failed.err;
  EXPECT_NE(failed.out.find("about to fail"), std::string::npos) << failed.out;

  // The index is 3 + 1 = 4, past the array's last index of 2, so the bounds check panics before
  // anything is printed.
  const auto panicking = write_project("panicking", board_program(R"(    let readings = [3u8, 1, 4];
    let at = readings.len() + readings[1] as usize;
    board_rt::println!("reading {}", readings[at]);
    board_rt::exit(0))"));
  ASSERT_TRUE(build(panicking).status.success());
  const auto panicked = boot(elf(panicking, "panicking"));
  EXPECT_EQ(panicked.status.code, 101) << panicked.out << panicked.err;
  EXPECT_NE(panicked.out.find("index out of bounds"), std::string::npos) << panicked.out;
}

TEST_F(FirmwareTest, ATypeErrorIsReportedByRustcWithItsCodeAndPlace) {
  const auto root = write_project("mistyped", board_program(R"(    let blinks: u32 = "four";
    board_rt::println!("{}", blinks);
    board_rt::exit(0))"));
  const auto built = build(root);
  EXPECT_FALSE(built.status.success());
  EXPECT_NE(built.err.find("error[E0308]: mismatched types"), std::string::npos) << built.err;
  EXPECT_NE(built.err.find("src/main.rs:7:23"), std::string::npos) << built.err;
  EXPECT_FALSE(fs::exists(elf(root, "mistyped")));
}

// read_volatile hides the index from the optimizer. With a constant index, a release build could
// reduce TABLE[at] to 7 and drop the table, and the link would then fit.
TEST_F(FirmwareTest, TheLinkKeepsToTheBoardsMemoryMap) {
  // Twice the board's 128 KiB of RAM: memory.x must make the link fail.
  const std::string program = board_program(R"(    let at = unsafe { core::ptr::read_volatile(&TABLE.len()) } - 1;
    board_rt::println!("{}", TABLE[at]);
    board_rt::exit(0))",
                                            "static TABLE: [u8; 256 * 1024] = [7; 256 * 1024];\n\n");
  const auto root = write_project("oversized", program);
  const auto built = build(root);
  EXPECT_FALSE(built.status.success());
  EXPECT_NE(built.err.find("RAM"), std::string::npos) << built.err;
  EXPECT_FALSE(fs::exists(elf(root, "oversized")));
}

// What the board's linker says of a program too large for its RAM reaches
// the Problems view as one row without a place, for the model to fix.
TEST_F(FirmwareTest, AProgramTooLargeForTheBoardsRamIsOneProblemWithoutAPlace) {
  // The volatile write keeps BUFFER in the program. Its 192 KiB alone exceed the 128 KiB of RAM by
  // 65,536 bytes, whatever the code adds.
  const std::string program =
      board_program("    unsafe { core::ptr::write_volatile(core::ptr::addr_of_mut!(BUFFER) as *mut u8, 1) };\n"
                    "    board_rt::exit(0)",
                    "static mut BUFFER: [u8; 192 * 1024] = [0; 192 * 1024];\n\n");
  const auto root = write_project("toolarge", program);
  const auto built = build(root);
  ASSERT_FALSE(built.status.success());
  const build::BuildResult result = build::read_build_result(log_text_of(built.err), root, 1 << 20);
  ASSERT_EQ(result.report.diagnostics.size(), 1u) << built.err;
  const build::Diagnostic& row = result.report.diagnostics[0];
  EXPECT_TRUE(row.message.starts_with("RAM overflowed by ") && row.message.ends_with(" bytes")) << row.message;
  // The amount as the linker gave it, with thousands separated.
  const std::size_t by = built.err.find("overflowed by ");
  ASSERT_NE(by, std::string::npos) << built.err;
  // "overflowed by " is 14 characters long, so the digits start there and run to the next space.
  const std::string digits = built.err.substr(by + 14, built.err.find(' ', by + 14) - by - 14);
  std::string separated = digits;
  // Commas go in from the right: for "66000" the first place is 2, giving "66,000", and the next
  // is -1, which ends the loop. The index is signed because an unsigned one would wrap instead of
  // going below zero.
  for (int at = static_cast<int>(separated.size()) - 3; at > 0; at -= 3) separated.insert(static_cast<std::size_t>(at), ",");
  EXPECT_EQ(row.message, "RAM overflowed by " + separated + " bytes") << built.err;
  EXPECT_TRUE(row.file.empty());
  EXPECT_FALSE(build::classify_setup_error(built.err, {})) << "a link error is the program's";
}

// A plain TEST without the fixture, so it also runs where the tool chain is not installed.
TEST(BoardToolchainTest, AFolderWithoutTheToolchainIsNamedInTheReason) {
  TempDir empty;
  std::string why;
  EXPECT_FALSE(testing::board_toolchain(empty.path(), why));
  EXPECT_NE(why.find(empty.path().string()), std::string::npos) << why;
}

}  // namespace
}  // namespace oak
