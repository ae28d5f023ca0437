// The welcome's tool-chain check against folders of stand-in tools as the
// whole PATH (and the real tools where this machine has them).
#include "welcome/setup_check.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_program.hpp"
#include "support/temp_dir.hpp"

namespace oak::welcome {
namespace {

namespace fs = std::filesystem;
using testing::FakeProgram;
using testing::TempDir;
using testing::write_file;

// The names check_tool_chain is expected to give, in the order it gives them. The empty-machine
// test compares position by position, so adding, renaming or moving an item means changing this
// list too.
const char* const kNames[] = {"cargo",          "rustfmt", "board target riscv64imac-unknown-none-elf", "hal_path",
                              "cargo-generate", "QEMU",    "rust-analyzer"};

// Order and duplicates are lost here: a second item of the same name would overwrite the first.
// Tests that care about order or count therefore look at the vector itself.
std::map<std::string, CheckItem> by_name(const std::vector<CheckItem>& items) {
  std::map<std::string, CheckItem> out;
  for (const CheckItem& item : items) out[item.name] = item;
  return out;
}

class SetupCheck : public ::testing::Test {
 protected:
  SetupCheck() {
    fs::create_directories(bin);
    inputs.path = bin.string();
    // Only named, not created: hal_path counts as missing until a test makes the folder.
    inputs.hal_path = dir / "hal";
  }
  // Runs the whole check again on each call, so a test may change the folder or the inputs between
  // two calls.
  std::map<std::string, CheckItem> check() { return by_name(check_tool_chain(inputs)); }

  // A rustup set-up as rustup's proxies leave it: every tool answers, the
  // board target installed, rust-analyzer's proxy without its component.
  void rustup_tool_chain(const std::string& targets) {
    // The targets text becomes printf's format inside the script, so callers write \\n for a line
    // break and must avoid percent signs and single quotes. Other arguments exit with 2, which
    // makes the fake fail if it is asked in another way.
    FakeProgram(bin, "rustup",
                "[ \"$1 $2 $3\" = 'target list --installed' ] && printf '" + targets + "' && exit 0; exit 2");
    // One fake covers two items: "cargo --version" answers for cargo, and "cargo generate"
    // followed by anything answers for cargo-generate.
    FakeProgram(bin, "cargo",
                "case \"$1\" in --version) echo 'cargo 1.75.0 (1d8b05cdd 2023-11-20)';; "
                "generate) echo 'cargo-generate 0.18.4';; *) exit 2;; esac");
    FakeProgram(bin, "rustfmt", "echo 'rustfmt 1.6.0-stable (82e1608d 2023-12-21)'");
    // Prints two lines on purpose: the expected detail is the first one alone.
    FakeProgram(bin, "qemu-system-riscv64", "echo 'QEMU emulator version 7.2.9'; echo 'Copyright (c)'");
    // The program is found but fails, with its message on stderr and nothing on stdout, so the
    // detail can come only from stderr.
    FakeProgram(bin, "rust-analyzer",
                "echo \"error: Unknown binary 'rust-analyzer' in official toolchain 'stable'.\" >&2; exit 1");
  }

  // Must stay declared before bin, whose initialiser uses it; members are initialised in order of
  // declaration.
  TempDir dir;
  fs::path bin = dir / "bin";
  CheckInputs inputs;
};

// With an empty search path folder no item may be ready, and each must still offer a fix. The
// exact wording is compared per platform.
TEST_F(SetupCheck, AnEmptyMachineGetsEveryItemWithTheCommandThatMendsIt) {
  const struct {
    bool macos;
    // May list just some of the items: the comparison runs over this map, not over the items
    // found. macOS names four here, and its other three are only checked for a fix that is not
    // empty.
    std::map<std::string, std::string> fixes;
  } platforms[] = {
      {false,
       {{"cargo", "sudo apt install cargo   (or: curl --proto '=https' --tlsv1.2 -sSf https://sh.rustup.rs | sh)"},
        {"rustfmt", "sudo apt install rustfmt"},
        {"board target riscv64imac-unknown-none-elf",
         "curl --proto '=https' --tlsv1.2 -sSf https://sh.rustup.rs | sh && rustup target add "
         "riscv64imac-unknown-none-elf"},
        {"hal_path", "set hal_path in settings.toml, or put the board's HAL crate there"},
        {"cargo-generate", "cargo install cargo-generate"},
        {"QEMU", "sudo apt install qemu-system-misc"},
        {"rust-analyzer",
         "curl --proto '=https' --tlsv1.2 -sSf https://sh.rustup.rs | sh && rustup component add rust-analyzer"}}},
      {true,
       {{"cargo", "curl --proto '=https' --tlsv1.2 -sSf https://sh.rustup.rs | sh"},
        {"rustfmt", "brew install rustfmt"},
        {"QEMU", "brew install qemu"},
        {"rust-analyzer", "brew install rust-analyzer"}}},
  };
  for (const auto& p : platforms) {
    SCOPED_TRACE(p.macos ? "macOS" : "Linux");
    inputs.macos = p.macos;
    const std::vector<CheckItem> items = check_tool_chain(inputs);
    // Stops the test on a wrong count, since the loop below uses the same index into kNames.
    ASSERT_EQ(items.size(), std::size(kNames));
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].name, kNames[i]);
      EXPECT_FALSE(items[i].ok) << items[i].name;
      EXPECT_FALSE(items[i].fix.empty()) << items[i].name;
    }
    const auto found = by_name(items);
    for (const auto& [name, fix] : p.fixes) EXPECT_EQ(found.at(name).fix, fix) << name;
    EXPECT_EQ(found.at("cargo").detail, "not found");
    EXPECT_EQ(found.at("hal_path").detail, (dir / "hal").string() + " is not there");
  }
}

TEST_F(SetupCheck, ARustupToolChainIsCheckedThroughItsToolsAndRustupsTargetList) {
  // The board target is on the second line, so a check that read only the first line of rustup's
  // answer would miss it.
  rustup_tool_chain("x86_64-unknown-linux-gnu\\nriscv64imac-unknown-none-elf\\n");
  fs::create_directories(dir / "hal");
  const auto found = check();
  const std::map<std::string, std::string> ready = {
      {"cargo", "cargo 1.75.0 (1d8b05cdd 2023-11-20)"},
      {"rustfmt", "rustfmt 1.6.0-stable (82e1608d 2023-12-21)"},
      {"board target riscv64imac-unknown-none-elf", "installed"},
      {"hal_path", (dir / "hal").string()},
      {"cargo-generate", "cargo-generate 0.18.4"},
      {"QEMU", "QEMU emulator version 7.2.9"},
  };
  for (const auto& [name, detail] : ready) {
    EXPECT_TRUE(found.at(name).ok) << name << ": " << found.at(name).detail;
    EXPECT_EQ(found.at(name).detail, detail) << name;
    EXPECT_EQ(found.at(name).fix, "") << name;
  }
  // A proxy that is present but fails must count as not ready, and its fix names the missing
  // component rather than a fresh install.
  const CheckItem& analyzer = found.at("rust-analyzer");
  EXPECT_FALSE(analyzer.ok);
  EXPECT_EQ(analyzer.detail, "error: Unknown binary 'rust-analyzer' in official toolchain 'stable'.");
  EXPECT_EQ(analyzer.fix, "rustup component add rust-analyzer");
}

TEST_F(SetupCheck, WithRustupTheFixesAreRustupCommands) {
  rustup_tool_chain("x86_64-unknown-linux-gnu\\n");
  // With the fake gone rustfmt is not found at all, yet rustup is still there, so the fix becomes
  // a rustup command instead of the package manager's.
  fs::remove(bin / "rustfmt");
  // Takes the place of the working cargo and fails for any argument, so cargo-generate, which is
  // asked through cargo, is not ready either.
  FakeProgram(bin, "cargo", "echo \"error: rustup could not choose a version of cargo to run\" >&2; exit 1");
  const auto found = check();
  EXPECT_EQ(found.at("board target riscv64imac-unknown-none-elf").detail, "not installed");
  EXPECT_EQ(found.at("board target riscv64imac-unknown-none-elf").fix,
            "rustup target add riscv64imac-unknown-none-elf");
  EXPECT_EQ(found.at("rustfmt").fix, "rustup component add rustfmt");
  EXPECT_EQ(found.at("cargo").detail, "error: rustup could not choose a version of cargo to run");
  EXPECT_EQ(found.at("cargo").fix, "rustup default stable");
  EXPECT_FALSE(found.at("cargo-generate").ok);
}

// Without rustup the target is there when rustc's sysroot has its libraries.
TEST_F(SetupCheck, WithoutRustupTheTargetIsLookedForInRustcsSysroot) {
  const fs::path sysroot = dir / "sysroot";
  FakeProgram(bin, "rustc", "[ \"$1 $2\" = '--print sysroot' ] && echo '" + sysroot.string() + "'");
  // The order matters: the folder made in the second pass would also satisfy the first.
  for (const bool has_target : {false, true}) {
    // An empty folder of the target's name is enough; nothing inside it is needed for the item to
    // be ready.
    if (has_target) fs::create_directories(sysroot / "lib" / "rustlib" / "riscv64imac-unknown-none-elf");
    const CheckItem item = check().at("board target riscv64imac-unknown-none-elf");
    EXPECT_EQ(item.ok, has_target);
    EXPECT_EQ(item.detail, (has_target ? "installed in " : "not in rustc's sysroot ") + sysroot.string());
  }
}

TEST_F(SetupCheck, AToolThatHangsOrCannotRunIsNotReady) {
  // exec turns the shell into the sleeper, so ending the started process ends the sleep itself.
  // Without it a child sleep could live on after its shell was ended.
  FakeProgram(bin, "cargo", "exec /bin/sleep 30");
  write_file(bin / "rustfmt", "not a program");  // not executable: not found
  fs::create_directories(bin / "qemu-system-riscv64");  // a folder is no program either
  // Has the right to execute, so the lookup finds it, but its interpreter does not exist and
  // starting it fails. This is a different outcome from "not found".
  write_file(bin / "rust-analyzer", "#!/nonexistent/interpreter\n");
  fs::permissions(bin / "rust-analyzer", fs::perms::owner_all);
  inputs.tool_time_limit = std::chrono::milliseconds(300);
  const auto started = std::chrono::steady_clock::now();
  const auto found = check();
  // Far above the 300 ms limit, to allow for a slow machine, and far below the 30 s sleep, so
  // waiting for the tool to finish would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(found.at("cargo").detail, "did not answer within 300 ms");
  EXPECT_EQ(found.at("rustfmt").detail, "not found");
  EXPECT_EQ(found.at("QEMU").detail, "not found");
  EXPECT_FALSE(found.at("rust-analyzer").ok);
  EXPECT_NE(found.at("rust-analyzer").detail.find("cannot be started"), std::string::npos)
      << found.at("rust-analyzer").detail;
}

TEST_F(SetupCheck, AStopEndsTheRunningToolAndChecksNoMore) {
  FakeProgram(bin, "cargo", "exec /bin/sleep 30");
  std::stop_source stop;
  // Declared after the stop source, so it is joined and destroyed first and its reference to the
  // source stays valid. The 200 ms delay gives the check time to start the sleeping cargo.
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.request_stop();
  });
  const auto started = std::chrono::steady_clock::now();
  const std::vector<CheckItem> items = check_tool_chain(inputs, stop.get_token());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // The interrupted cargo is still reported, as not ready; the six items after it are left out
  // altogether.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FALSE(items[0].ok);
}

TEST(FindProgram, TakesTheFirstExecutableFileAlongThePath) {
  TempDir dir;
  for (const char* folder : {"a", "b", "c"}) fs::create_directories(dir / folder);
  // Folder a holds a file without the right to execute and folder b a directory of the same name.
  // Both must be passed over, so "tool" is found in c, the last folder.
  write_file(dir / "a" / "tool", "plain file");
  fs::create_directories(dir / "b" / "tool");
  FakeProgram(dir / "c", "tool");
  FakeProgram(dir / "b", "other");
  const std::string path = (dir / "a").string() + ":" + (dir / "b").string() + ":" + (dir / "c").string();
  EXPECT_EQ(find_program("tool", path), dir / "c" / "tool");
  EXPECT_EQ(find_program("other", path), dir / "b" / "other");
  EXPECT_EQ(find_program("missing", path), std::nullopt);
  EXPECT_EQ(find_program("tool", ""), std::nullopt);
}

TEST(DescribeSetup, CountsTheReadyItemsAndNamesEachFix) {
  const std::vector<CheckItem> items = {{"cargo", true, "cargo 1.75.0", ""},
                                        {"QEMU", false, "not found", "sudo apt install qemu-system-misc"}};
  // The first line counts the ready items, here 1 of 2. The part starting with "Run:" appears only
  // for the item that is not ready.
  EXPECT_EQ(describe(items),
            "1 of 2 ready\n✅ cargo: cargo 1.75.0\n⚠️ QEMU: not found. Run: sudo apt install qemu-system-misc\n");
}

// The tools this machine has, checked for real.
TEST(SetupCheckReal, TheInstalledToolsAnswer) {
  const char* path = std::getenv("PATH");
  CheckInputs inputs;
  // getenv gives null when PATH is unset, and a std::string must not be built from null.
  inputs.path = path ? path : "";
  const auto found = by_name(check_tool_chain(inputs));
  // The file to look for and the item's name are kept apart because they can differ:
  // qemu-system-riscv64 is reported as QEMU.
  const struct {
    const char* program;
    const char* item;
    const char* version_starts;
  } tools[] = {{"qemu-system-riscv64", "QEMU", "QEMU emulator version"},
               {"rustfmt", "rustfmt", "rustfmt "},
               {"cargo", "cargo", "cargo "}};
  int checked = 0;
  for (const auto& t : tools) {
    if (!find_program(t.program, inputs.path)) continue;
    ++checked;
    const CheckItem& item = found.at(t.item);
    EXPECT_TRUE(item.ok) << t.item << ": " << item.detail;
    // rfind from position 0 can match only at the very start, so 0 means the detail begins with
    // the expected text.
    EXPECT_EQ(item.detail.rfind(t.version_starts, 0), 0u) << item.detail;
  }
  // Reports a skip instead of a pass when no tool was there to check.
  if (checked == 0) GTEST_SKIP() << "none of cargo, rustfmt, qemu-system-riscv64 is installed";
}

}  // namespace
}  // namespace oak::welcome
