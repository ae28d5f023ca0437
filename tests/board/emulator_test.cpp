// Firmware in the emulator as the window runs it: built by the board tool
// chain, then run in the real QEMU; a debug run is driven by the real GDB.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "board/emulator_run.hpp"
#include "board/memory_report.hpp"
#include "platform/process.hpp"
#include "support/board_toolchain.hpp"
#include "support/temp_dir.hpp"
#include "util/log_cell.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;

using testing::board_program;

// Runs small firmware programs in QEMU through board::EmulatorState and checks what a user would
// see: the serial log, the status text and the processes left behind. start() hands the emulator a
// request and two callbacks, and drain_until() then runs queue_ on the test's own thread until a
// condition holds, so a test waits there before it reads the cells. All runs within one test share
// the same cells.
class BoardEmulator : public testing::BoardToolchainFixture {
 protected:
  // The emulator is shut down before the jobs it was started on are joined. Both happen while the
  // cells and the members the callbacks write to still exist, since members are destroyed only
  // after TearDown.
  void TearDown() override {
    emulator_.shut_down();
    jobs_.stop_and_join();
  }

  fs::path project(const std::string& name, const std::string& main_rs) {
    return testing::write_board_project(dir_.path(), name, main_rs, *chain_);
  }

  // Starts a run of `root` and drains the window's queue as its frames would.
  void start(const fs::path& root, bool debug = false) {
    board::EmulatorRequest request{.folder = root, .debug = debug, .cells = {build_log_, busy_, 1 << 20, status_}};
    // The first callback keeps the build's result in built_. The second records the terminal's
    // command line and reports success without opening a terminal, so in a debug run no GDB
    // connects until a test starts one itself.
    emulator_.start(
        request, jobs_, queue_, emulator_.log_view(serial_, 1 << 20),
        [this](const std::shared_ptr<const build::BuildResult>& r) { built_ = r; },
        [this](const std::vector<std::string>& argv) {
          terminal_argv_ = argv;
          return Status(Ok{});
        });
  }

  // Runs the queue before each check, so a condition set by a queued callback is seen in the same
  // pass. False means the limit ran out; the default has to cover a cargo build as well as the
  // emulated run.
  bool drain_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      queue_.run();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Matches the final texts for an ended, a failed and a stopped program, which all hold "The
  // program". The text stays after a run, so the loop over cases needs start() to replace it
  // before the first check.
  bool ended() { return status_.get().find("The program") != std::string::npos; }

  // Declared first and so destroyed last, after the members that work on projects inside it.
  testing::TempDir dir_;
  RunQueue queue_;
  // Built with queue_, so it has to be declared after it.
  JobRunner jobs_{queue_};
  LogCell build_log_, serial_;
  SharedCell<bool> busy_{false};
  SharedCell<std::string> status_{std::string("Idle")};
  std::shared_ptr<const build::BuildResult> built_;
  std::vector<std::string> terminal_argv_;
  board::EmulatorState emulator_;
};

TEST_F(BoardEmulator, TheProgramsUartAndSemihostingOutputAndItsExitStatusShow) {
  const struct {
    const char* body;
    const char* line;
    const char* end;
  } cases[] = {
      {"    let mut sum = 0u32;\n    for i in 1..=10 {\n        sum += i;\n    }\n"
       "    board_rt::println!(\"emulated: sum is {}\", sum);\n    board_rt::exit(0)",
       "emulated: sum is 55\n", "✅ The program ended (exit 0)"},
      {"    board_rt::println!(\"giving up\");\n    board_rt::exit(1)", "giving up\n", "❌ The program failed (exit 1)"},
      // SYS_WRITE0 through RISC-V semihosting's ebreak sequence (uncompressed).
      {"    let text = b\"over semihosting\\n\\0\";\n"
       "    unsafe {\n"
       "        core::arch::asm!(\".option push\", \".option norvc\", \".balign 16\", \"slli x0, x0, 0x1f\",\n"
       "                         \"ebreak\", \"srai x0, x0, 7\", \".option pop\",\n"
       "                         inout(\"a0\") 4usize => _, in(\"a1\") text.as_ptr());\n"
       "    }\n"
       "    board_rt::exit(0)",
       "over semihosting\n", "✅ The program ended (exit 0)"},
  };
  // The counter gives each case its own project folder, run0 to run2, so no case finds another's
  // build output.
  int n = 0;
  for (const auto& c : cases) {
    const fs::path root = project("run" + std::to_string(n++), board_program(c.body));
    start(root);
    ASSERT_TRUE(drain_until([&] { return ended(); })) << status_.get() << "\n" << build_log_.get();
    ASSERT_TRUE(built_ && built_->succeeded) << build_log_.get();
    EXPECT_EQ(status_.get(), c.end);
    const std::string shown = serial_.get();
    EXPECT_NE(shown.find(c.line), std::string::npos) << shown;
    // The final text must also be the last line of the serial log, so program output may not
    // arrive after it.
    EXPECT_TRUE(shown.ends_with(std::string(c.end) + "\n")) << shown;
    EXPECT_FALSE(emulator_.running());
  }
}

// The program prints once and then spins, so its line in the serial log proves that it runs.
// Without that wait, stop() could arrive during the build.
TEST_F(BoardEmulator, StopEndsAProgramThatLoopsForEverAndLeavesNoQemu) {
  const fs::path root = project("forever", board_program("    board_rt::println!(\"looping\");\n    loop {}"));
  start(root);
  ASSERT_TRUE(drain_until([&] { return serial_.get().find("looping") != std::string::npos; }))
      << status_.get() << build_log_.get();
  EXPECT_TRUE(emulator_.program_running());
  // The QEMU that runs this project's program, found by its command line.
  const std::string elf = (root / "target" / build::kBoardTarget / "debug" / "forever").string();
  // With -f, pgrep matches whole command lines, and the ELF's path lies in this test's own folder.
  // It exits with 0 when a process matches and with 1 when none does.
  ProcessSpec pgrep{.program = "pgrep", .args = {"-f", elf}};
  auto before = run_process(pgrep);
  // A wrong pattern would find no process either, so the check after stop() proves something only
  // because this one matched.
  ASSERT_TRUE(before && before->status.success()) << "no QEMU runs " << elf;
  emulator_.stop();
  ASSERT_TRUE(drain_until([&] { return ended() || status_.get().starts_with("⏹"); }, std::chrono::seconds(10)))
      << status_.get();
  EXPECT_EQ(status_.get(), "⏹ The program was stopped");
  auto after = run_process(pgrep);
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->status.success()) << "QEMU still runs: " << after->out;
}

TEST_F(BoardEmulator, ADebugRunWaitsHaltedForGdbOnItsPortAndGdbDrivesIt) {
  const auto gdb = board::find_program(board::gdb_names());
  if (!gdb) GTEST_SKIP() << "no GDB for RISC-V here";
  const fs::path root = project("debugged", board_program("    board_rt::println!(\"debugged\");\n    board_rt::exit(0)"));
  start(root, true);
  ASSERT_TRUE(drain_until([&] { return status_.get().starts_with("🐞 debugged waits for GDB"); }))
      << status_.get() << build_log_.get();
  // The port is optional and is dereferenced below, so the test ends here without one.
  ASSERT_TRUE(emulator_.gdb_port());
  const std::string elf = (root / "target" / build::kBoardTarget / "debug" / "debugged").string();
  // The terminal was asked for GDB on the program, connected to the server.
  ASSERT_EQ(terminal_argv_.size(), 4u);
  // The argument at index 2 is not compared, only handed on unchanged to the batch run below.
  EXPECT_EQ(terminal_argv_[0], gdb->string());
  EXPECT_EQ(terminal_argv_[1], elf);
  EXPECT_EQ(terminal_argv_[3], "target remote 127.0.0.1:" + std::to_string(*emulator_.gdb_port()));
  EXPECT_EQ(serial_.get().find("debugged"), std::string::npos) << "it ran before GDB came";

  // The same words, run by the real GDB in batch mode: halted at the virt
  // machine's reset vector, then stopped at the program's main, then let go:
  // the program prints and ends.
  ProcessSpec spec;
  spec.program = terminal_argv_[0];
  // -nx skips GDB's init files, so a user's settings can't change the output, and -batch quits
  // after the last command. The first register reading has to come before "continue" to show the
  // reset state.
  spec.args = {"-batch", "-nx", terminal_argv_[1], terminal_argv_[2], terminal_argv_[3], "-ex", "info registers pc",
               "-ex", "break main", "-ex", "continue", "-ex", "info registers pc", "-ex", "continue"};
  auto run = run_process(spec);
  ASSERT_TRUE(run);
  EXPECT_NE(run->out.find("pc             0x1000"), std::string::npos) << run->out << run->err;
  EXPECT_NE(run->out.find("Breakpoint 1, "), std::string::npos) << run->out << run->err;
  // Only the start of the address is matched: main lies somewhere in RAM, and a pc such as
  // 0x80000124 fits.
  EXPECT_NE(run->out.find("pc             0x8000"), std::string::npos) << run->out << run->err;
  ASSERT_TRUE(drain_until([&] { return ended(); }, std::chrono::seconds(30))) << status_.get();
  EXPECT_EQ(status_.get(), "✅ The program ended (exit 0)");
  EXPECT_NE(serial_.get().find("debugged\n"), std::string::npos) << serial_.get();
}

// PATH is cut down to the tool chain's bin folder, where QEMU is not found. The status is read
// without draining the queue, so start() has to notice this itself, and the absent target folder
// shows that cargo built nothing.
TEST_F(BoardEmulator, WithoutQemuNothingIsBuiltAndTheFixIsSaid) {
  const fs::path root = project("noqemu", board_program("    board_rt::exit(0)"));
  ::setenv("PATH", chain_->bin.string().c_str(), 1);
  start(root);
  EXPECT_EQ(status_.get(), board::kQemuMissing);
  EXPECT_FALSE(emulator_.running());
  EXPECT_FALSE(fs::exists(root / "target"));
}

}  // namespace
}  // namespace oak
