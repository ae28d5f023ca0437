// "⬆️ Upload to Board" in the window's state with the board tool chain: the
// real release build, then a flashing command that is a small script, or
// the start script told the program.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "board/upload.hpp"
#include "platform/process.hpp"
#include "support/board_toolchain.hpp"
#include "support/fake_program.hpp"
#include "support/socat_pair.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Used by SetUp for the project's first source, and again by the last test to put back a program
// that builds after it has broken main.rs.
const std::string kProgram = testing::printing_program("\"blinky\"");

// What the linker put in loadable segments, as readelf reports them.
std::uint64_t readelf_loaded_bytes(const fs::path& elf) {
  // `-l` lists the program headers and `-W` keeps each on one line, which the line-by-line match
  // below relies on.
  ProcessSpec spec;
  spec.program = "riscv64-linux-gnu-readelf";
  spec.args = {"-lW", elf.string()};
  auto run = run_process(spec);
  EXPECT_TRUE(run && run->status.success()) << (run ? run->err : run.error().message);
  // Zero stands for "readelf did not run"; the caller asserts a total above zero, so it cannot
  // pass for a measurement.
  if (!run) return 0;
  std::uint64_t total = 0;
  std::istringstream lines(run->out);
  // The columns after LOAD are offset, virtual address, physical address and file size; the group
  // captures the file size, not the memory size, so zero-filled data is left out. A segment with
  // file size 0x120 and memory size 0x400 adds 288.
  const std::regex load(R"(^\s*LOAD\s+\S+\s+\S+\s+\S+\s+(0x[0-9a-f]+))");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, load)) total += std::stoull(m[1].str(), nullptr, 16);
  }
  return total;
}

// Each test gets a fresh project, a directory at the front of PATH for its scripts, and a pair of
// linked serial ports: the app opens end a, the test writes to end b. The order of the members
// matters, since `project_` and `pair_` are initialised from `dir_`.
class BoardUpload : public testing::BoardToolchainFixture {
 protected:
  void SetUp() override {
    BoardToolchainFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so it is checked here before
    // `chain_` is dereferenced.
    if (IsSkipped()) return;
    put_first_on_path({bin_.path()});
    testing::write_board_project(dir_.path(), "blinky", kProgram, *chain_);
    std::string why;
    ASSERT_TRUE(pair_.start(why)) << why;
  }
  // The app goes first, while the ports and directories it works with still exist.
  void TearDown() override { app_.reset(); }

  // Runs one whole upload in a new MyApp, so a second call in the same test starts without the
  // first one's state. The long limit covers a real release build.
  void upload(Settings settings) {
    settings.serial_port = pair_.a().string();
    app_ = std::make_unique<MyApp>(settings);
    app_->current_folder = project_;
    ASSERT_TRUE(upload_to_board(*app_, ctx_)) << app_->output.get();
    ASSERT_TRUE(testing::wait_until_idle(app_->busy, 300s)) << app_->output.get();
    // No window loop runs here, so work queued for the GUI is run by hand before a test looks at
    // the results.
    app_->gui_queue.run();
  }

  fs::path elf() const { return project_ / "target" / board::kBoardTarget / "release" / "blinky"; }

  testing::TempDir dir_;
  testing::TempDir bin_;
  fs::path project_ = dir_ / "blinky";
  testing::SocatPair pair_{dir_.path()};
  GuiContextHandle ctx_ = std::make_shared<GuiContext>();
  std::unique_ptr<MyApp> app_;
};

TEST_F(BoardUpload, TheFlashCommandGetsExactlyTheBuiltProgramAndTheSerialViewConnectsAfter) {
  const fs::path flash = bin_ / "flash.sh";
  const fs::path copy = dir_ / "flashed.elf";
  // `$1` is the path put in place of `{elf}` and `$2` the copy's path. The background subshell
  // lets the script end at once and sends its line a second later, when the serial view should be
  // connected.
  testing::write_script(flash, "cp \"$1\" \"$2\"\necho \"wrote $(wc -c < \"$1\") bytes\"\n"
                               "(sleep 1; printf 'blinky is running\\n' > " + testing::sh_quote(pair_.b().string()) +
                                   ") &\n");
  Settings settings;
  settings.flash_command = {flash.string(), "{elf}", copy.string()};
  upload(settings);

  ASSERT_TRUE(fs::exists(elf())) << app_->output.get();
  EXPECT_EQ(testing::read_file(copy), testing::read_file(elf()));
  const std::uint64_t loaded = readelf_loaded_bytes(elf());
  ASSERT_GT(loaded, 0u);
  // The status counts the bytes in loadable segments, whereas the script's own line, checked
  // below, gives the size of the whole ELF file.
  EXPECT_EQ(app_->status.get(), "✅ Uploaded blinky (" + board::grouped(loaded) + " bytes) to the board");
  const std::string log = app_->output.get();
  EXPECT_NE(log.find("Finished release"), std::string::npos) << log;
  EXPECT_NE(log.find("⬆️ Flashing blinky"), std::string::npos) << log;
  EXPECT_NE(log.find("wrote " + std::to_string(fs::file_size(elf())) + " bytes"), std::string::npos) << log;
  EXPECT_TRUE(app_->board.serial.connected());
  const auto& serial = *app_->board.serial.log();
  // The line comes from the script's delayed subshell, so it may arrive after the upload has
  // finished.
  EXPECT_TRUE(testing::wait_until(
      [&] {
        for (const auto& line : serial.lines(0, 100))
          if (line.bytes == "blinky is running\n") return true;
        return false;
      },
      10s));
}

TEST_F(BoardUpload, AFailingFlashSaysItsExitStatusAndLeavesThePortClosed) {
  const fs::path flash = bin_ / "flash.sh";
  testing::write_script(flash, "echo 'Error: no probe found' >&2\nexit 3\n");
  Settings settings;
  settings.flash_command = {flash.string(), "{elf}"};
  upload(settings);
  EXPECT_EQ(app_->status.get(), "❌ Upload failed (exit 3)");
  EXPECT_NE(app_->output.get().find("Error: no probe found"), std::string::npos) << app_->output.get();
  EXPECT_FALSE(app_->board.serial.connected());
}

TEST_F(BoardUpload, StopEndsAFlashThatHangs) {
  const fs::path flash = bin_ / "flash.sh";
  const fs::path pid = dir_ / "flash.pid";
  // `exec` turns the shell into the sleep under the same process id, so the id in the file is that
  // of the process that hangs.
  testing::write_script(flash, "echo $$ > " + testing::sh_quote(pid.string()) + "\nexec /bin/sleep 60\n");
  Settings settings;
  settings.flash_command = {flash.string(), "{elf}"};
  // The `upload` helper is not used because it waits for the work to end by itself; here the test
  // must act while the flash is running.
  settings.serial_port = pair_.a().string();
  app_ = std::make_unique<MyApp>(settings);
  app_->current_folder = project_;
  ASSERT_TRUE(upload_to_board(*app_, ctx_));
  // The build comes before the flash, hence the long limit. The shell creates the file before
  // `echo` fills it, so its size is checked too.
  ASSERT_TRUE(testing::wait_until([&] { return fs::exists(pid) && fs::file_size(pid) > 0; }, 300s))
      << app_->output.get();
  EXPECT_TRUE(running_work_can_stop(*app_));
  stop_running_work(*app_);
  ASSERT_TRUE(testing::wait_until_idle(app_->busy, 30s));
  app_->gui_queue.run();
  EXPECT_EQ(app_->status.get(), "⏹ Upload stopped");
  // Signal 0 delivers nothing and only asks whether the process exists; the call fails once it is
  // gone.
  EXPECT_TRUE(testing::wait_until([&] { return ::kill(std::stoi(testing::read_file(pid)), 0) != 0; }, 10s));
}

TEST_F(BoardUpload, WithoutAFlashCommandTheStartScriptIsToldTheProgram) {
  // Keeps a terminal chosen in the developer's environment from being used instead of the fake one
  // below.
  testing::ScopedEnv terminal("TERMINAL", std::nullopt);
  // A terminal that runs what it is handed, as xterm -e does (the first one
  // tried; a real one on PATH may lead to others).
  testing::FakeProgram launcher(bin_.path(), "x-terminal-emulator", "shift; exec \"$@\"");
  const fs::path seen = dir_ / "seen";
  Settings settings;
  settings.start_script_path = dir_ / "riscv.sh";
  testing::write_script(settings.start_script_path,
                        "printf '%s\\n%s\\n' \"$OAKBENCH_ELF\" \"$OAKBENCH_PROJECT\" > " + testing::sh_quote(seen.string()));
  upload(settings);
  // The script runs in the launched terminal, so its file may appear after the app is idle again.
  ASSERT_TRUE(testing::wait_until([&] { return fs::exists(seen) && fs::file_size(seen) > 0; }, 10s))
      << app_->output.get();
  EXPECT_EQ(testing::read_file(seen), elf().string() + "\n" + project_.string() + "\n");
  EXPECT_TRUE(app_->board_running);
  // `rfind` from position 0 tests for a prefix, leaving the text after the bracket open.
  EXPECT_EQ(app_->status.get().rfind("✅ Started the start script with blinky (", 0), 0u) << app_->status.get();
}

// Upload's build is a build like any other: its errors are in Problems and
// nothing is flashed; a program that builds gets its memory report.
TEST_F(BoardUpload, TheBuildsErrorsReachProblemsAndAProgramThatBuildsItsMemoryReport) {
  const fs::path flash = bin_ / "flash.sh";
  // Exists only if the flash script ran, which tells the two uploads apart.
  const fs::path ran = dir_ / "flash.ran";
  testing::write_script(flash, "touch " + testing::sh_quote(ran.string()) + "\n");
  Settings settings;
  settings.flash_command = {flash.string(), "{elf}"};
  testing::write_file(project_ / "src" / "main.rs",
                      testing::board_program("    let count: u32 = \"three\";\n    board_rt::exit(count as u16)"));
  upload(settings);
  EXPECT_EQ(app_->status.get(), "❌ Upload stopped: the build failed");
  EXPECT_FALSE(fs::exists(ran));
  const build::BuildResult* failed = app_->build.problems.result();
  ASSERT_NE(failed, nullptr);
  // Asserted rather than expected, since `front()` below needs a diagnostic to be there.
  ASSERT_EQ(failed->report.errors, 1) << app_->output.get();
  EXPECT_EQ(failed->report.diagnostics.front().code, "E0308");
  EXPECT_EQ(failed->report.diagnostics.front().line, 7);
  EXPECT_EQ(app_->board.memory.report(), nullptr);

  // Overwrites the broken main.rs; settings and flash script stay the same, so only the source
  // differs between the two uploads.
  testing::write_board_project(dir_.path(), "blinky", kProgram, *chain_);
  upload(settings);
  EXPECT_TRUE(fs::exists(ran)) << app_->output.get();
  ASSERT_NE(app_->build.problems.result(), nullptr);
  EXPECT_EQ(app_->build.problems.result()->report.errors, 0);
  // The report can come after the upload is idle, so the GUI queue is run again on each poll.
  ASSERT_TRUE(testing::wait_until(
      [&] {
        app_->gui_queue.run();
        return app_->board.memory.report() != nullptr;
      },
      30s))
      << app_->board.memory.error();
  EXPECT_NE(app_->output.get().find("📊 RAM "), std::string::npos) << app_->output.get();
}

}  // namespace
}  // namespace oak
