#pragma once

// The board tool chain of the tests (scripts/board_toolchain.sh): Debian's
// rustc and cargo with a sysroot for riscv64imac-unknown-none-elf, laid out
// in the build folder by the CTest fixture `board_toolchain` and nowhere
// else. A test that builds firmware:
//
//   std::string why;
//   const auto chain = oak::testing::board_toolchain(why);
//   if (!chain) GTEST_SKIP() << why;
//   ProcessSpec run;
//   run.program = chain->cargo.string();
//   run.extra_env = chain->extra_env;  // PATH starts at chain->bin
//
// The program by absolute path: run_process looks a bare name up on this
// process's PATH, where rustup's cargo may be. The child's PATH matters to
// what it starts itself by name (cargo, rustc, rust-lld).
//
// and, in tests/CMakeLists.txt, asks for the fixture so that CTest builds the
// tool chain first: FIXTURES_REQUIRED board_toolchain.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oak::testing {

struct BoardToolchain {
  std::filesystem::path dir;
  std::filesystem::path bin;  // cargo, rustc, rust-lld
  std::filesystem::path cargo;
  // The stand-in runtime crate (tests/fixtures/board_rt) a test project
  // depends on by path, in place of the runtime crates of crates.io.
  std::filesystem::path runtime_crate;
  // For a child's environment: PATH with `bin` first, then this process's.
  std::vector<std::pair<std::string, std::string>> extra_env;
};

// The tool chain under `dir` (by default the build folder's, the CMake
// define OAKBENCH_BOARD_TOOLCHAIN_DIR), or none with the reason in `why_not`
// when it has not been built there.
std::optional<BoardToolchain> board_toolchain(std::string& why_not);
std::optional<BoardToolchain> board_toolchain(const std::filesystem::path& dir, std::string& why_not);

// A Cargo.toml for a board program named `name` that depends on the
// stand-in runtime, with the release profile of the board's manifests.
std::string board_manifest(std::string_view name, const BoardToolchain& chain);

// A program for the board on the stand-in runtime: `items` (uses, statics)
// stand before its entry point, whose start function runs `body` (lines of
// their own, indented, ending in a call that never returns). `body` begins
// on line 7 when there are no items.
std::string board_program(std::string_view body, std::string_view items = {});

// A board_program that prints `expression` with "{}" over the UART, then
// exits with 0 through the test device.
std::string printing_program(std::string_view expression);

// A model's answer that holds `program` in a fenced rust block.
std::string board_answer(std::string_view program);

// The project `dir`/`name` as a save of its src/main.rs leaves it (build.rs,
// memory.x, .cargo/config.toml from the editor's templates) beside
// board_manifest(name). Gives its folder.
std::filesystem::path write_board_project(const std::filesystem::path& dir, const std::string& name,
                                          const std::string& main_rs, const BoardToolchain& chain);

// Puts `before` and then the tool chain's bin first on this process's PATH
// while it lives: the window runs cargo by name, as a user's does.
class ToolchainFirstOnPath {
 public:
  explicit ToolchainFirstOnPath(const BoardToolchain& chain, const std::vector<std::filesystem::path>& before = {});
  ~ToolchainFirstOnPath();
  ToolchainFirstOnPath(const ToolchainFirstOnPath&) = delete;
  ToolchainFirstOnPath& operator=(const ToolchainFirstOnPath&) = delete;

 private:
  std::string old_path_;
};

// A test that builds firmware: skipped, saying why, where the tool chain is
// not built; else `chain_` is it, first on PATH until the test ends. A
// SetUp of its own calls this one first and returns when IsSkipped().
class BoardToolchainFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  // `folders`, then the tool chain, first on PATH from now on.
  void put_first_on_path(const std::vector<std::filesystem::path>& folders);

  std::optional<BoardToolchain> chain_;
  std::optional<ToolchainFirstOnPath> on_path_;
};

}  // namespace oak::testing
