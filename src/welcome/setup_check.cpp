/*
 * Checks that the tools and files for building are in place and says how to get those that are
 * not. check_tool_chain builds one Checker and calls its steps in a fixed order; most go through
 * version_item, which runs a program and turns its first line of output, or its failure, into a
 * CheckItem. The steps share just the inputs and the stop token, so none needs another's result.
 * describe turns the finished items into text.
 */
#include "welcome/setup_check.hpp"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/process.hpp"

namespace oak::welcome {
namespace {

namespace fs = std::filesystem;

constexpr char kRustupInstall[] = "curl --proto '=https' --tlsv1.2 -sSf https://sh.rustup.rs | sh";
constexpr std::size_t kMaxDetail = 160;

// The first line with text in it, cut to a readable length.
std::string first_line(std::string_view text) {
  // Skips lines that are blank after trimming: "\r\n  cargo 1.75.0\n" gives "cargo 1.75.0".
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty()) {
      std::string out(line.substr(0, kMaxDetail));
      if (line.size() > kMaxDetail) out += "…";
      return out;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return {};
}

// Once run returns, either ok is true and detail is empty, or ok is false and detail says why; out
// is kept from a failing tool too.
struct Ran {
  bool started = false;
  bool ok = false;
  std::string out;
  std::string detail;  // what went wrong, when not ok
};

// Keeps a reference to the inputs, which must outlive it; the one in check_tool_chain lives no
// longer than that call.
class Checker {
 public:
  Checker(const CheckInputs& inputs, std::stop_token stop) : in_(inputs), stop_(std::move(stop)) {}

  bool has(std::string_view program) const { return find_program(program, in_.path).has_value(); }

  // `program` from the search path with `args`, in a neutral folder (a
  // project's toolchain file must not pick another tool chain).
  Ran run(std::string_view program, std::vector<std::string> args) const {
    Ran ran;
    const auto found = find_program(program, in_.path);
    if (!found) {
      ran.detail = "not found";
      return ran;
    }
    ProcessSpec spec;
    spec.program = found->string();
    spec.args = std::move(args);
    spec.working_directory = "/";
    // Gives the tool the same search path it was found with, so what it looks up there itself
    // comes from the same folders.
    spec.extra_env = {{"PATH", in_.path}};
    spec.control = std::make_shared<ProcessControl>();
    spec.leave_running_after = in_.tool_time_limit;
    // Registered before the blocking call so that a stop can reach the running tool; a stop
    // already requested fires the callback at once. The lambda holds its own share of the control.
    std::stop_callback on_stop(stop_, [control = spec.control] { control->stop(); });
    const Result<ProcessOutput> out = run_process(spec);
    ran.started = true;
    if (!out) {
      ran.detail = "cannot be started: " + out.error().message;
      return ran;
    }
    ran.out = out->out;
    // Tested before the exit status, since a tool still running has none yet. A limit of 15000
    // reads "15 s", one of 500 "500 ms".
    if (out->left_running) {
      const auto ms = in_.tool_time_limit.count();
      ran.detail = "did not answer within " + (ms < 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s");
    } else if (!out->status.success()) {
      const std::string said = first_line(out->err).empty() ? first_line(out->out) : first_line(out->err);
      ran.detail = said.empty() ? "failed (exit status " + std::to_string(out->status.code) + ")" : said;
    } else {
      ran.ok = true;
    }
    return ran;
  }

  bool stopped() const { return stop_.stop_requested(); }
  bool rustup() const { return has("rustup"); }

  // How to get a rustup component (or the whole tool chain) here.
  std::string component_fix(std::string_view component, std::string_view apt, std::string_view brew) const {
    // rustup comes first on either platform, as it manages its own components. An empty package
    // name means there is none to offer: rust_analyzer passes no apt name, so Linux without rustup
    // gets the installer followed by the component command.
    if (rustup()) return "rustup component add " + std::string(component);
    if (in_.macos) return brew.empty() ? kRustupInstall : "brew install " + std::string(brew);
    if (!apt.empty()) return "sudo apt install " + std::string(apt);
    return std::string(kRustupInstall) + " && rustup component add " + std::string(component);
  }

  CheckItem version_item(std::string name, std::string_view program, std::vector<std::string> args,
                         std::string fix) const {
    const Ran ran = run(program, std::move(args));
    std::string said = ran.ok ? first_line(ran.out) : ran.detail;
    // Every failure in run sets a detail, so an empty text here means the tool succeeded without
    // printing.
    if (said.empty()) said = "answers (" + find_program(program, in_.path)->string() + ")";
    CheckItem item{std::move(name), ran.ok, std::move(said), {}};
    if (!ran.ok) item.fix = std::move(fix);
    return item;
  }

  CheckItem cargo() const {
    std::string fix = kRustupInstall;
    // A failing cargo beside an installed rustup is taken for a missing default tool chain. rustup
    // without cargo keeps the installer command.
    if (has("cargo") && rustup()) fix = "rustup default stable";
    else if (!in_.macos && !rustup()) fix = "sudo apt install cargo   (or: " + fix + ")";
    return version_item("cargo", "cargo", {"--version"}, fix);
  }

  CheckItem rustfmt() const {
    return version_item("rustfmt", "rustfmt", {"--version"}, component_fix("rustfmt", "rustfmt", "rustfmt"));
  }

  // rustup knows which targets it installed; a tool chain without rustup
  // has the target when its sysroot holds the target's libraries.
  CheckItem board_target() const {
    CheckItem item{"board target " + std::string(kBoardTarget), false, {}, {}};
    if (rustup()) {
      item.fix = "rustup target add " + std::string(kBoardTarget);
      const Ran ran = run("rustup", {"target", "list", "--installed"});
      if (!ran.ok) {
        item.detail = ran.detail;
        return item;
      }
      std::string_view rest = ran.out;
      while (!rest.empty() && !item.ok) {
        const std::size_t end = rest.find('\n');
        // Compares the whole trimmed line, so a target whose name merely contains this one does
        // not count.
        item.ok = first_line(rest.substr(0, end)) == kBoardTarget;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      }
      item.detail = item.ok ? "installed" : "not installed";
      if (item.ok) item.fix.clear();
      return item;
    }
    item.fix = std::string(kRustupInstall) + " && rustup target add " + std::string(kBoardTarget);
    const Ran ran = run("rustc", {"--print", "sysroot"});
    if (!ran.ok) {
      // Names rustc, because the item is named after the target and a bare "not found" would seem
      // to be about that.
      item.detail = "rustc " + ran.detail;
      return item;
    }
    std::error_code ec;
    // A sysroot of /usr leads to /usr/lib/rustlib/riscv64imac-unknown-none-elf.
    const fs::path libs = fs::path(first_line(ran.out)) / "lib" / "rustlib" / std::string(kBoardTarget);
    item.ok = fs::is_directory(libs, ec);
    item.detail = item.ok ? "installed in " + first_line(ran.out) : "not in rustc's sysroot " + first_line(ran.out);
    if (item.ok) item.fix.clear();
    return item;
  }

  CheckItem hal() const {
    CheckItem item{"hal_path", false, in_.hal_path.string(), {}};
    std::error_code ec;
    // Only looks for the folder and runs nothing; the error_code form makes a missing folder plain
    // false instead of an exception.
    item.ok = !in_.hal_path.empty() && fs::is_directory(in_.hal_path, ec);
    if (!item.ok) {
      item.detail = in_.hal_path.empty() ? "not set" : in_.hal_path.string() + " is not there";
      item.fix = "set hal_path in settings.toml, or put the board's HAL crate there";
    }
    return item;
  }

  // As the GPIO generator runs it: a subcommand of cargo.
  CheckItem cargo_generate() const {
    return version_item("cargo-generate", "cargo", {"generate", "--version"}, "cargo install cargo-generate");
  }

  CheckItem qemu() const {
    return version_item("QEMU", "qemu-system-riscv64", {"--version"},
                        in_.macos ? "brew install qemu" : "sudo apt install qemu-system-misc");
  }

  CheckItem rust_analyzer() const {
    return version_item("rust-analyzer", "rust-analyzer", {"--version"},
                        component_fix("rust-analyzer", "", "rust-analyzer"));
  }

 private:
  const CheckInputs& in_;
  std::stop_token stop_;
};

}  // namespace

std::optional<fs::path> find_program(std::string_view name, std::string_view path) {
  if (name.empty()) return std::nullopt;
  while (true) {
    // With "/a::/b" the folders tried are /a, the working directory and /b; an empty path gives
    // one round, in the working directory.
    const std::size_t colon = path.find(':');
    const std::string_view folder = path.substr(0, colon);
    // An empty entry is the working directory, as the shell has it.
    const fs::path candidate = (folder.empty() ? fs::path(".") : fs::path(folder)) / name;
    std::error_code ec;
    // The file type is tested as well because X_OK also holds for a folder that may be entered.
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    path.remove_prefix(colon + 1);
  }
}

std::vector<CheckItem> check_tool_chain(const CheckInputs& inputs, std::stop_token stop) {
  const Checker check(inputs, stop);
  using Step = CheckItem (Checker::*)() const;
  constexpr Step steps[] = {&Checker::cargo,          &Checker::rustfmt, &Checker::board_target, &Checker::hal,
                            &Checker::cargo_generate, &Checker::qemu,    &Checker::rust_analyzer};
  std::vector<CheckItem> items;
  for (const Step step : steps) {
    // A stop during a step still adds that step's item, then ends the loop, so the list may be
    // shorter than the steps.
    if (check.stopped()) break;
    items.push_back((check.*step)());
  }
  return items;
}

std::string describe(const std::vector<CheckItem>& items) {
  // Counts against the items present: a check stopped after three of them, two ready, says "2 of 3
  // ready".
  const auto ready = std::count_if(items.begin(), items.end(), [](const CheckItem& i) { return i.ok; });
  std::string out = std::to_string(ready) + " of " + std::to_string(items.size()) + " ready\n";
  for (const CheckItem& item : items) {
    out += (item.ok ? "✅ " : "⚠️ ") + item.name + ": " + item.detail;
    if (!item.fix.empty()) out += ". Run: " + item.fix;
    out += "\n";
  }
  return out;
}

}  // namespace oak::welcome
