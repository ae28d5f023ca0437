/*
 * Finds the board tool chain, writes the Rust sources and manifests that tests build with it, and
 * puts it on PATH. The lookup yields either a complete BoardToolchain or a reason, which the
 * fixture turns into a skip. The text builders stack: printing_program fills board_program, and
 * write_board_project joins board_manifest with a save of main.rs. PATH belongs to the whole
 * process, so the guard that changes it has to put it back.
 */
#include "support/board_toolchain.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "support/temp_dir.hpp"
#include "tooling/project_files.hpp"
#include "util/log_cell.hpp"
#include "util/text.hpp"

namespace oak::testing {

namespace fs = std::filesystem;

std::optional<BoardToolchain> board_toolchain(std::string& why_not) {
  return board_toolchain(OAKBENCH_BOARD_TOOLCHAIN_DIR, why_not);
}

std::optional<BoardToolchain> board_toolchain(const fs::path& dir, std::string& why_not) {
  BoardToolchain chain;
  chain.dir = dir;
  chain.bin = dir / "bin";
  chain.cargo = chain.bin / "cargo";
  chain.runtime_crate = fs::path(OAKBENCH_SOURCE_DIR) / "tests" / "fixtures" / "board_rt";
  // The script writes the stamp last, so a half-built folder has none.
  std::error_code ec;
  // With an error code, a path that cannot be examined counts as not built instead of throwing.
  if (!fs::is_regular_file(dir / "stamp", ec) || ::access(chain.cargo.c_str(), X_OK) != 0) {
    why_not = "the board tool chain is not built in " + dir.string() +
              " (ctest runs the fixture board_toolchain.setup first; by hand: bash scripts/board_toolchain.sh " +
              dir.string() + ")";
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string value = chain.bin.string();
  // The colon is added only when something follows it: an empty PATH entry would mean the current
  // directory.
  if (path && *path) value.append(":").append(path);
  chain.extra_env.emplace_back("PATH", std::move(value));
  return chain;
}

// The name goes in unescaped, so it has to be a plain package name; only the crate's path is
// quoted for TOML.
std::string board_manifest(std::string_view name, const BoardToolchain& chain) {
  std::string text;
  text += "[package]\nname = \"";
  text += name;
  text += "\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[dependencies]\nboard_rt = { path = ";
  text += quoted_text(chain.runtime_crate.string(), QuoteStyle::toml);
  text += " }\n\n[[bin]]\nname = \"";
  text += name;
  // The program has neither std nor a usual main, so cargo must not try to build it with the test
  // harness.
  text += "\"\ntest = false\nbench = false\n\n"
          "[profile.release]\ncodegen-units = 1\ndebug = 2\ndebug-assertions = false\n"
          "incremental = false\nlto = \"fat\"\nopt-level = 's'\noverflow-checks = false\n";
  return text;
}

std::string board_program(std::string_view body, std::string_view items) {
  std::string text = "#![no_std]\n#![no_main]\n\n";
  // The items have to end in a line break of their own, since the entry point follows directly.
  text += items;
  text += "board_rt::entry!(start);\n\nfn start() -> ! {\n";
  text += body;
  text += "\n}\n";
  return text;
}

std::string printing_program(std::string_view expression) {
  return board_program("    board_rt::println!(\"{}\", " + std::string(expression) + ");\n    board_rt::exit(0)");
}

// The program has to end in a line break, or the closing fence would stick to its last line.
std::string board_answer(std::string_view program) {
  return "Here it is:\n```rust\n" + std::string(program) + "```\n";
}

fs::path write_board_project(const fs::path& dir, const std::string& name, const std::string& main_rs,
                             const BoardToolchain& chain) {
  const fs::path root = dir / name;
  // Written before the save below, which then finds a manifest and must not make one.
  write_file(root / "Cargo.toml", board_manifest(name, chain));
  fs::create_directories(root / "src");
  const auto written = tooling::regenerate_project_files(main_rs, root / "src" / "main.rs", "", "", LogCell());
  EXPECT_EQ(written.root, root);
  EXPECT_FALSE(written.new_manifest) << "the save left the project's own manifest alone";
  return root;
}

ToolchainFirstOnPath::ToolchainFirstOnPath(const BoardToolchain& chain, const std::vector<fs::path>& before) {
  if (const char* path = std::getenv("PATH")) old_path_ = path;
  std::string value;
  // With /a and /b in `before`, PATH becomes /a:/b, then the tool chain's bin, then the old value.
  for (const fs::path& folder : before) value += folder.string() + ":";
  value += chain.bin.string() + ":" + old_path_;
  ::setenv("PATH", value.c_str(), 1);
}

ToolchainFirstOnPath::~ToolchainFirstOnPath() { ::setenv("PATH", old_path_.c_str(), 1); }

void BoardToolchainFixture::SetUp() {
  std::string why;
  chain_ = board_toolchain(why);
  // The skip returns from here, so PATH stays untouched and chain_ stays empty.
  if (!chain_) GTEST_SKIP() << why;
  on_path_.emplace(*chain_);
}

// Needs a chain_, so it is not for a skipped test. The old guard has to restore PATH before the
// new one reads it, or earlier folders would linger.
void BoardToolchainFixture::put_first_on_path(const std::vector<fs::path>& folders) {
  on_path_.reset();
  on_path_.emplace(*chain_, folders);
}

}  // namespace oak::testing
