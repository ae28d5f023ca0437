// Setup problems told apart from code problems in what real cargo writes:
// captures of this machine's cargo (tests/fixtures/setup_errors/capture.sh
// writes them again), and the cheap ones run live.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "build/setup_errors.hpp"
#include "platform/process.hpp"
#include "support/fake_program.hpp"
#include "support/temp_dir.hpp"

namespace oak::build {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// SetupError. It lets a failed comparison show the problem's number and the text.
void PrintTo(const SetupError& error, std::ostream* os) { *os << static_cast<int>(error.problem) << " " << error.text; }
}  // namespace oak::build

namespace oak {
namespace {

namespace fs = std::filesystem;
using build::SetupError;
using build::SetupProblem;

// Built from a path given at compile time, so the fixtures are found whatever folder the tests are
// started in.
const fs::path kFixtures = fs::path(OAKBENCH_SOURCE_DIR) / "tests" / "fixtures";
// Where capture.sh built its crates.
const fs::path kCaptured = "/tmp/oakbench-setup-capture";

std::string fixture(const std::string& name) { return testing::read_file(kFixtures / name); }

// Each row names a capture, which is read from setup_errors/<fixture>.stderr and classified with
// the row's hal_path. Both the kind of problem and the whole message must match, so a change of
// wording in the classifier has to be repeated here.
TEST(SetupErrors, RealCargoFailuresSayWhatToDo) {
  const struct {
    const char* fixture;
    // Stands for the user's setting and decides the wording. The one capture hal_missing is the
    // board's HAL when this path equals the missing one, with or without a trailing slash, and the
    // message repeats the path as it was set. With /elsewhere/riscv_hal the same capture becomes
    // the missing dependency `riscv-hal` from Cargo.toml. Rows with {} pass an empty path.
    fs::path hal_path;
    SetupProblem problem;
    std::string text;
  } cases[] = {
      {"target_missing", {}, SetupProblem::target_missing,
       "⚠️ The board's target is not installed. Run: rustup target add riscv64imac-unknown-none-elf"},
      {"hal_missing", kCaptured / "home/corvane_riscv_hal/riscv_hal", SetupProblem::path_missing,
       "⚠️ The board's HAL is not at /tmp/oakbench-setup-capture/home/corvane_riscv_hal/riscv_hal (setting hal_path)"},
      // The same trailing separator a user may type into the setting.
      {"hal_missing", kCaptured / "home/corvane_riscv_hal/riscv_hal/", SetupProblem::path_missing,
       "⚠️ The board's HAL is not at /tmp/oakbench-setup-capture/home/corvane_riscv_hal/riscv_hal/ (setting hal_path)"},
      {"hal_missing", "/elsewhere/riscv_hal", SetupProblem::path_missing,
       "⚠️ The dependency `riscv-hal` is not at /tmp/oakbench-setup-capture/home/corvane_riscv_hal/riscv_hal "
       "(its path in Cargo.toml)"},
      {"path_dependency_missing", kCaptured / "home/corvane_riscv_hal/riscv_hal", SetupProblem::path_missing,
       "⚠️ The dependency `sensors` is not at /tmp/oakbench-setup-capture/sensors (its path in Cargo.toml)"},
      {"offline_no_cache", {}, SetupProblem::dependency_unavailable,
       "⚠️ The dependency `embedded-hal` has not been downloaded and cargo is offline. Connect to the network and "
       "build without --offline"},
      {"registry_unreachable", {}, SetupProblem::dependency_unavailable,
       "⚠️ The dependency `embedded-hal` cannot be downloaded: the registry cannot be reached. Connect to the "
       "network and build again"},
      {"manifest_unparsable", {}, SetupProblem::manifest_unreadable,
       "⚠️ Cargo.toml:6:6: Cargo.toml does not parse: key with no value, expected `=`. Fix it and build again"},
      {"manifest_missing_name", {}, SetupProblem::manifest_unreadable,
       "⚠️ /tmp/oakbench-setup-capture/nofield/Cargo.toml does not parse: missing field `package.name`. Fix it "
       "and build again"},
      {"linker_missing", {}, SetupProblem::linker_missing,
       "⚠️ The linker `/nonexistent/cc` is not installed. Install it, or name another in .cargo/config.toml"},
      {"cc_missing", {}, SetupProblem::linker_missing,
       "⚠️ The linker `cc` is not installed. Install a C compiler (Debian: sudo apt install build-essential)"},
      {"rustc_missing", {}, SetupProblem::tool_missing,
       "⚠️ rustc is not installed. Run: rustup toolchain install stable"},
      {"rustup_rustc_missing", {}, SetupProblem::tool_missing,
       "⚠️ rustc is not installed. Run: rustup toolchain install stable"},
      {"rustfmt_missing", {}, SetupProblem::tool_missing,
       "⚠️ rustfmt is not installed. Run: rustup component add rustfmt"},
      {"cargo_fmt_missing", {}, SetupProblem::tool_missing,
       "⚠️ rustfmt is not installed. Run: rustup component add rustfmt"},
      {"clippy_missing", {}, SetupProblem::tool_missing,
       "⚠️ `cargo-clippy` is not installed. Run: rustup component add clippy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto found =
        build::classify_setup_error(fixture("setup_errors/" + std::string(c.fixture) + ".stderr"), c.hal_path);
    // Must stop here when nothing was found, because the next line dereferences the result. This
    // leaves the whole test, so rows after a failing one are not tried.
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (SetupError{c.problem, c.text}));
  }
}

// The counterpart of the table above: here the classifier must return nothing. The row with the
// Running line matters most, since its last two lines read just like cargo's own setup errors.
// They come after the program has started, so they are its output and must not be taken for a
// missing linker or a broken manifest.
TEST(SetupErrors, CodeProblemsAndTheProgramsOwnOutputAreLeftToTheModel) {
  const struct {
    const char* name;
    std::string stderr_text;
  } cases[] = {
      {"a crate the code names but the manifest lacks", fixture("setup_errors/code_unknown_crate.stderr")},
      {"a type error", fixture("setup_errors/code_type_error.stderr")},
      {"a symbol nothing defines", fixture("link_errors/undefined_symbol_lld.stderr")},
      {"the same from GNU ld", fixture("link_errors/undefined_reference_ld.stderr")},
      {"RAM overflowed", fixture("link_errors/ram_overflow_lld.stderr")},
      {"what the program prints after cargo's Running line",
       "    Finished `dev` profile [unoptimized + debuginfo] target(s) in 0.01s\n"
       "     Running `target/debug/probe`\n"
       "error: linker `cc` not found\n"
       "error: failed to parse manifest at `/tmp/x/Cargo.toml`\n"},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A HAL path is set here as well, so having the setting filled in must not be enough to turn a
    // code problem into a setup problem.
    const auto found = build::classify_setup_error(c.stderr_text, "/home/user/riscv_hal");
    EXPECT_FALSE(found) << found->text;
  }
}

// The cases this machine can produce in a moment, with the cargo on PATH.
TEST(SetupErrors, LiveCargoFailuresAreToldTheSameWay) {
  if (!testing::find_on_path("cargo")) GTEST_SKIP() << "cargo is not on PATH";
  testing::TempDir dir;
  // Stays uncreated, which is what makes the HAL case fail. The crate named "hal" below lives in
  // another folder, directly under dir.
  const fs::path hal = dir / "home" / "riscv_hal";
  // Writes a small package and returns its folder, which serves as cargo's working directory. The
  // extra manifest text comes after the [package] table, so it can open a table of its own, such
  // as [dependencies]. The calls sit in the table below, so all crates are on disk before the
  // first cargo run.
  const auto crate = [&](const std::string& name, const std::string& manifest_extra, const std::string& main_rs) {
    testing::write_file(dir / name / "Cargo.toml", "[package]\nname = \"" + name +
                                                       "\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n" +
                                                       manifest_extra);
    testing::write_file(dir / name / "src" / "main.rs", main_rs);
    return dir / name;
  };
  // A bare-metal target has no std, so the crate does without it and brings its own panic handler.
  // What is left to fail is the lookup of core for a target that is not installed.
  const std::string no_std =
      "#![no_std]\n#![no_main]\n#[panic_handler]\nfn panic(_: &core::panic::PanicInfo) -> ! { loop {} }\n";
  const std::string hello = "fn main() {}\n";

  const struct {
    const char* name;
    fs::path folder;
    std::vector<std::string> args;
    // Added to the environment of one run. The offline case points CARGO_HOME at a folder in the
    // temporary directory, so a copy of embedded-hal in the user's own cache cannot make the build
    // succeed. The linker case names a linker path through RUSTFLAGS.
    std::vector<std::pair<std::string, std::string>> env;
    SetupProblem problem;
    std::string text;
  } cases[] = {
      {"target", crate("board", "", no_std), {"build", "--target", "riscv64imac-unknown-none-elf"}, {},
       SetupProblem::target_missing,
       "⚠️ The board's target is not installed. Run: rustup target add riscv64imac-unknown-none-elf"},
      {"HAL", crate("hal", "[dependencies]\nriscv-hal = { path = \"" + hal.string() + "\" }\n", hello), {"build"},
       {}, SetupProblem::path_missing, "⚠️ The board's HAL is not at " + hal.string() + " (setting hal_path)"},
      {"offline", crate("offline", "[dependencies]\nembedded-hal = \"1.0.0\"\n", hello), {"build", "--offline"},
       {{"CARGO_HOME", (dir / "cargo-home").string()}}, SetupProblem::dependency_unavailable,
       "⚠️ The dependency `embedded-hal` has not been downloaded and cargo is offline. Connect to the network and "
       "build without --offline"},
      {"manifest", crate("manifest", "[dependencies\n", hello), {"build"}, {}, SetupProblem::manifest_unreadable, ""},
      {"linker", crate("linker", "", hello), {"build"}, {{"RUSTFLAGS", "-C linker=/nonexistent/cc"}},
       SetupProblem::linker_missing,
       "⚠️ The linker `/nonexistent/cc` is not installed. Install it, or name another in .cargo/config.toml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessSpec spec;
    spec.program = "cargo";
    spec.args = c.args;
    spec.working_directory = c.folder;
    spec.extra_env = c.env;
    // Keeps colour sequences out of the captured text, whatever the user's cargo settings say.
    spec.extra_env.emplace_back("CARGO_TERM_COLOR", "never");
    spec.stdout_mode = OutputMode::Discard;
    const auto run = run_process(spec);
    // Fails when cargo could not be run at all. A cargo that ran and exited with an error still
    // gives a result here, and that exit is what the status check below expects.
    ASSERT_TRUE(run) << run.error().message;
    // E0463 is rustc's error for a crate it cannot find, here core. Without it the failure this
    // row is about did not happen, so there is nothing to classify.
    if (std::string_view(c.name) == "target" && run->err.find("E0463") == std::string::npos)
      continue;  // the board's target is installed here
    EXPECT_FALSE(run->status.success()) << run->err;
    const auto found = build::classify_setup_error(run->err, hal);
    ASSERT_TRUE(found) << run->err;
    EXPECT_EQ(found->problem, c.problem) << run->err;
    // The manifest row leaves its text empty, so for that row the kind of problem alone is
    // compared and cargo's parse message is free to differ.
    if (!c.text.empty()) EXPECT_EQ(found->text, c.text);
  }
}

}  // namespace
}  // namespace oak
