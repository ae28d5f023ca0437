/*
 * Recognises, in cargo's stderr, failures of the setup rather than of the program, and words each
 * as one message with a remedy. classify_setup_error() strips the escapes, cuts the text into
 * lines and hands them to one recogniser per kind of failure, the first match winning. The
 * recognisers compare fixed phrases of cargo, rustc and rustup, so a change in those tools'
 * wording makes a match fail silently and the next recogniser gets its turn.
 */
#include "build/setup_errors.hpp"

#include <vector>

#include "build/build_result.hpp"
#include "util/terminal_escapes.hpp"
#include "util/text.hpp"

namespace oak::build {
namespace {

// The lines are views into `text`, which must outlive them. Stopping at the "Running" line keeps a
// program that prints something like "error: linker `cc` not found" from being taken for a broken
// setup.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    // A carriage return left at the end would defeat the ends_with() tests further down.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // What follows cargo's "Running" line is the program's own.
    if (line.starts_with("     Running ")) break;
    lines.push_back(line);
    begin = end + 1;
  }
  return lines;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The text between `open` and the next `close` after `after` in `line`.
std::optional<std::string_view> between(std::string_view line, std::string_view after, char open, char close) {
  // `after` anchors the search, so quotes before it are ignored. With "error:" and backquotes,
  // "error: failed to get `serde` as a dependency" gives "serde".
  std::size_t at = line.find(after);
  if (at == std::string_view::npos) return std::nullopt;
  at = line.find(open, at + after.size());
  if (at == std::string_view::npos) return std::nullopt;
  // Starts one past the opening character, since `open` and `close` may be the same.
  const std::size_t end = line.find(close, at + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return line.substr(at + 1, end - at - 1);
}

// A folder as comparable_path() makes it, without a trailing separator.
std::filesystem::path folder_key(const std::filesystem::path& folder) {
  // A path that ends in a separator has no file name; taking its parent makes "/x/hal/" and
  // "/x/hal" compare equal.
  std::filesystem::path key = comparable_path(folder);
  return key.has_filename() ? key : key.parent_path();
}

std::string tick(std::string_view name) { return "`" + std::string(name) + "`"; }

// Needs two lines in this order: the E0463 error for `core` or `std`, then the note that names the
// target. The error alone does not say which target is meant.
std::optional<SetupError> target_missing(const std::vector<std::string_view>& lines) {
  bool cannot_find_core = false;
  for (const std::string_view line : lines) {
    if (line.starts_with("error[E0463]: can't find crate for `core`") ||
        line.starts_with("error[E0463]: can't find crate for `std`"))
      cannot_find_core = true;
    // "= note: the `riscv64imac-unknown-none-elf` target may not be installed"
    if (!cannot_find_core || line.find("target may not be installed") == std::string_view::npos) continue;
    // When the note quotes no target, the board's is assumed.
    const auto target = between(line, "note: the ", '`', '`');
    if (!target || *target == kBoardTarget)
      return SetupError{SetupProblem::target_missing,
                        "⚠️ The board's target is not installed. Run: rustup target add " + std::string(kBoardTarget)};
    return SetupError{SetupProblem::target_missing, "⚠️ The target " + tick(*target) +
                                                        " is not installed. Run: rustup target add " +
                                                        std::string(*target)};
  }
  return std::nullopt;
}

// Tools whose component or remedy does not follow from their name are handled first: "cargo-fmt"
// would otherwise come out as a component "fmt".
SetupError tool_error(std::string_view tool) {
  if (tool == "rustfmt" || tool == "cargo-fmt")
    return {SetupProblem::tool_missing, "⚠️ rustfmt is not installed. Run: rustup component add rustfmt"};
  if (tool == "cargo") return cargo_missing_error();
  if (tool == "rustc") return {SetupProblem::tool_missing, "⚠️ rustc is not installed. Run: rustup toolchain install stable"};
  // rustup's components are named for the tool, not for cargo's subcommand.
  const std::string_view component = tool.find("clippy") != std::string_view::npos ? "clippy"
                                     : tool.starts_with("cargo-")                   ? tool.substr(6)
                                                                                    : tool;
  return {SetupProblem::tool_missing,
          "⚠️ " + tick(tool) + " is not installed. Run: rustup component add " + std::string(component)};
}

std::optional<SetupError> tool_missing(const std::vector<std::string_view>& lines) {
  for (const std::string_view line : lines) {
    // rustup's proxy: "error: 'rustc' is not installed for the toolchain '…'"
    if (const auto at = line.find("error: '"); at != std::string_view::npos &&
                                              line.find("' is not installed for ") != std::string_view::npos) {
      // Searching from `at` makes the first quoted word after this "error:" the tool, whatever
      // comes earlier on the line.
      if (const auto tool = between(line.substr(at), "error:", '\'', '\'')) return tool_error(*tool);
    }
    // cargo: "error: could not execute process `/x/rustc -vV` (never executed)"
    if (line.starts_with("error: could not execute process `") && line.ends_with("(never executed)")) {
      const auto command = between(line, "process", '`', '`');
      if (!command) continue;
      // Cuts the arguments off: "/x/rustc -vV" becomes "/x/rustc", and the file name below
      // "rustc". A command without a space is taken whole, as find() then gives npos.
      const std::string_view program = command->substr(0, command->find(' '));
      const std::string name = std::filesystem::path(program).filename().string();
      // A prefix test, so "rustc.exe" matches too. Other programs are passed over and the search
      // goes on.
      if (name.starts_with("rustc")) return tool_error("rustc");
    }
  }
  return std::nullopt;
}

std::optional<SetupError> linker_missing(const std::vector<std::string_view>& lines) {
  for (const std::string_view line : lines) {
    // "error: linker `cc` not found"
    if (!line.starts_with("error: linker `") || !line.ends_with("` not found")) continue;
    // 15 is the length of "error: linker `" and 11 that of "` not found", so the 28 characters of
    // the line for `cc` leave 2.
    const std::string_view linker = line.substr(15, line.size() - 15 - 11);
    // A path is a linker someone chose; a bare name is the system's default.
    const std::string_view name = linker.find('/') == std::string_view::npos ? linker : std::string_view();
    if (name == "cc" || name == "gcc" || name == "clang")
      return SetupError{SetupProblem::linker_missing,
                        "⚠️ The linker " + tick(linker) +
                            " is not installed. Install a C compiler (Debian: sudo apt install build-essential)"};
    if (name == "rust-lld")
      return SetupError{SetupProblem::linker_missing,
                        "⚠️ The linker `rust-lld` is missing from the toolchain. Run: rustup toolchain install stable --force"};
    return SetupError{SetupProblem::linker_missing,
                      "⚠️ The linker " + tick(linker) +
                          " is not installed. Install it, or name another in .cargo/config.toml"};
  }
  return std::nullopt;
}

// A match here is no verdict by itself: dependency_missing() uses it only to explain a crate that
// cargo has already named as failing.
bool is_network_failure(std::string_view line) {
  return line.find("failed to download from") != std::string_view::npos ||
         line.find("Could not resolve host") != std::string_view::npos ||
         line.find("download of config.json failed") != std::string_view::npos ||
         line.find("spurious network error") != std::string_view::npos ||
         line.find("failed to connect") != std::string_view::npos ||
         line.find("Couldn't connect to server") != std::string_view::npos ||
         line.find("failed to fetch") != std::string_view::npos;
}

// Reads all the lines before deciding, because cargo names the crate first and the cause further
// down. The facts gathered are then tried from the most specific to the least.
std::optional<SetupError> dependency_missing(const std::vector<std::string_view>& lines,
                                             const std::filesystem::path& hal_path) {
  std::optional<std::string_view> failed_dependency;
  std::optional<std::string_view> missing_crate;
  bool offline = false;
  bool network = false;
  std::optional<std::string_view> unreadable_manifest;
  std::string_view last_cause;
  for (const std::string_view line : lines) {
    if (line.starts_with("error: failed to get `")) failed_dependency = between(line, "error:", '`', '`');
    if (line.starts_with("error: no matching package named `")) missing_crate = between(line, "named", '`', '`');
    if (line.find("you're using offline mode") != std::string_view::npos) offline = true;
    if (is_network_failure(line)) network = true;
    // "  failed to read `/x/sensors/Cargo.toml`" under a failed dependency
    if (failed_dependency && trim(line).starts_with("failed to read `") && line.ends_with("Cargo.toml`"))
      unreadable_manifest = between(line, "read", '`', '`');
    // Cargo indents its chain of causes and puts the deepest last, so the last indented line is
    // the one worth quoting.
    if (line.starts_with("  ") && !trim(line).empty()) last_cause = trim(line);
  }
  // Comes before the offline and network tests: a dependency given by path is read from disk, so
  // advice about the connection would not help.
  if (failed_dependency && unreadable_manifest) {
    const std::filesystem::path folder = std::filesystem::path(*unreadable_manifest).parent_path();
    // An unset hal_path must not be compared, as it names no folder. On a match the setting is
    // blamed and not Cargo.toml.
    if (!hal_path.empty() && folder_key(folder) == folder_key(hal_path))
      return SetupError{SetupProblem::path_missing,
                        "⚠️ The board's HAL is not at " + path_display(hal_path) + " (setting hal_path)"};
    return SetupError{SetupProblem::path_missing, "⚠️ The dependency " + tick(*failed_dependency) + " is not at " +
                                                      path_display(folder) + " (its path in Cargo.toml)"};
  }
  // The dependency cargo failed to get is preferred over the package it found no match for. With
  // neither, this is no dependency problem, even if a network phrase was seen.
  const std::optional<std::string_view> crate = failed_dependency ? failed_dependency : missing_crate;
  if (!crate) return std::nullopt;
  // Tested before the network, since while cargo is told to stay offline a working connection
  // alone changes nothing.
  if (offline)
    return SetupError{SetupProblem::dependency_unavailable,
                      "⚠️ The dependency " + tick(*crate) +
                          " has not been downloaded and cargo is offline. Connect to the network and build without --offline"};
  if (network)
    return SetupError{SetupProblem::dependency_unavailable,
                      "⚠️ The dependency " + tick(*crate) +
                          " cannot be downloaded: the registry cannot be reached. Connect to the network and build again"};
  if (missing_crate)
    return SetupError{SetupProblem::dependency_unavailable,
                      "⚠️ The dependency " + tick(*crate) + " is not in the registry. Check its name in Cargo.toml"};
  // Only failed_dependency can be set here and no known cause was seen, so cargo's own last words
  // are passed on.
  return SetupError{SetupProblem::dependency_unavailable,
                    "⚠️ The dependency " + tick(*crate) + " cannot be had: " + std::string(last_cause)};
}

// Knows two shapes: a "failed to parse manifest" error with its reason below, and a TOML error
// whose place is on the next line.
std::optional<SetupError> manifest_unreadable(const std::vector<std::string_view>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // "error: failed to parse manifest at `/x/Cargo.toml`", the reason in a
    // "Caused by:" below.
    if (line.starts_with("error: failed to parse manifest at `")) {
      std::string reason;
      // Takes the first indented line that is not blank, which skips "Caused by:" itself because
      // that is not indented.
      for (std::size_t j = i + 1; j < lines.size() && reason.empty(); ++j)
        if (lines[j].starts_with("  ") && !trim(lines[j]).empty()) reason = std::string(trim(lines[j]));
      const auto path = between(line, "at", '`', '`');
      return SetupError{SetupProblem::manifest_unreadable,
                        "⚠️ " + std::string(path ? *path : "Cargo.toml") + " does not parse" +
                            (reason.empty() ? std::string() : ": " + reason) + ". Fix it and build again"};
    }
    // A TOML error: "error: key with no value, expected `=`" then
    // " --> Cargo.toml:6:6".
    if (line.starts_with("error: ") && i + 1 < lines.size()) {
      // The next line must point into Cargo.toml; a compiler error has the same shape but points
      // into a source file. For " --> Cargo.toml:6:6" the message starts with "Cargo.toml:6:6",
      // the four characters of "--> " being dropped, and the error's text follows without its
      // "error: ".
      const std::string_view place = trim(lines[i + 1]);
      if (place.starts_with("--> ") && place.find("Cargo.toml:") != std::string_view::npos)
        return SetupError{SetupProblem::manifest_unreadable, "⚠️ " + std::string(place.substr(4)) +
                                                                 ": Cargo.toml does not parse: " +
                                                                 std::string(line.substr(7)) +
                                                                 ". Fix it and build again"};
    }
  }
  return std::nullopt;
}

}  // namespace

// Stands outside the unnamed namespace so that other files can give the same advice; tool_error()
// returns it when the missing tool is cargo.
SetupError cargo_missing_error() {
  return {SetupProblem::tool_missing, "⚠️ cargo is not installed. Install Rust with rustup: https://rustup.rs"};
}

// Gives none when no recogniser matches, which leaves the failure to be treated as the program's
// own.
std::optional<SetupError> classify_setup_error(std::string_view cargo_stderr, const std::filesystem::path& hal_path) {
  // Must stay alive until the return, since `lines` points into it. The messages returned are
  // strings of their own. Colour codes have to go first, or starts_with("error: ") would miss
  // coloured output.
  const std::string text = strip_terminal_escapes(cargo_stderr);
  const std::vector<std::string_view> lines = lines_of(text);
  // The order decides when the output fits several kinds: the toolchain's own gaps are reported
  // before a dependency's, and the manifest comes last.
  if (auto found = target_missing(lines)) return found;
  if (auto found = tool_missing(lines)) return found;
  if (auto found = linker_missing(lines)) return found;
  if (auto found = dependency_missing(lines, hal_path)) return found;
  return manifest_unreadable(lines);
}

}  // namespace oak::build
