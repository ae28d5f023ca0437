#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace oak::build {

// Why a build failed for a reason in the machine or the project's setup,
// which no change to the program can fix.
enum class SetupProblem {
  target_missing,          // rustup has not installed the target's standard library
  tool_missing,            // cargo, rustc or rustfmt
  linker_missing,          // the linker cargo was told to use is not there
  dependency_unavailable,  // not in the cache and the registry cannot be reached, or no such crate
  path_missing,            // a `path` dependency names a folder without a crate
  manifest_unreadable,     // Cargo.toml does not parse
};

struct SetupError {
  SetupProblem problem;
  // What the user is told: what is wrong and what to do, one line.
  std::string text;
  friend bool operator==(const SetupError&, const SetupError&) = default;
};

// The board's target, as the E0463 note names it.
inline constexpr std::string_view kBoardTarget = "riscv64imac-unknown-none-elf";

// The setup problem in cargo's standard error of a finished build, if any.
// A missing path dependency at `hal_path` (the setting) is told as the
// board's HAL.
std::optional<SetupError> classify_setup_error(std::string_view cargo_stderr, const std::filesystem::path& hal_path);

// When `cargo` itself cannot be started for want of the program.
SetupError cargo_missing_error();

}  // namespace oak::build
