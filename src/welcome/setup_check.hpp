#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace oak::welcome {

inline constexpr std::string_view kBoardTarget = "riscv64imac-unknown-none-elf";

// What the tool-chain check looks at: the search path the window's tools
// are started with, the HAL the board projects depend on, and which
// platform's install commands to suggest.
struct CheckInputs {
  std::string path;  // PATH, folders separated by ':'
  std::filesystem::path hal_path;
  bool macos = false;
  // A tool that has not answered after this long counts as not working.
  std::chrono::milliseconds tool_time_limit{15000};
};

// One line of the check: a tool or file the window needs, whether it is
// ready, what was found (a version, or what is wrong) and, when not ready,
// the command that mends it.
struct CheckItem {
  std::string name;
  bool ok = false;
  std::string detail;
  std::string fix;
  friend bool operator==(const CheckItem&, const CheckItem&) = default;
};

// cargo, rustfmt, the board target, hal_path, cargo-generate, QEMU and
// rust-analyzer, in that order. Runs the tools (never through a shell);
// a stop request ends the running one and leaves the rest unchecked.
std::vector<CheckItem> check_tool_chain(const CheckInputs& inputs, std::stop_token stop = {});

// The executable file `name` in the first folder of `path` that has one.
std::optional<std::filesystem::path> find_program(std::string_view name, std::string_view path);

// "5 of 7 ready" and the items one per line ("✅ cargo: cargo 1.75.0",
// "⚠️ rustfmt: not found. Run: rustup component add rustfmt"), for the log.
std::string describe(const std::vector<CheckItem>& items);

}  // namespace oak::welcome
