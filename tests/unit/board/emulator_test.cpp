// The emulator's command line, the programs it needs and how a run ends.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/emulator.hpp"
#include "support/temp_dir.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;

// A command is a list whose first word is the program and whose other words become its arguments,
// with {elf} replaced by the program's path. Without a port nothing is added. With one, the debug
// words follow the caller's own: -S keeps QEMU's CPU halted until a debugger lets it go, and -gdb
// names the loopback port to listen on.
TEST(EmulatorCommand, TheElfTakesItsPlaceholderAndADebugRunStartsHaltedWithAGdbServer) {
  const fs::path elf = "/p/target/riscv64imac-unknown-none-elf/release/blinky";
  const auto run = board::emulator_command(board::default_emulator_command(), elf);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->program, "qemu-system-riscv64");
  EXPECT_EQ(run->args, (std::vector<std::string>{"-machine", "virt", "-bios", "none", "-nographic",
                                                 "-semihosting-config", "enable=on,target=native", "-kernel",
                                                 elf.string()}));
  // {elf} is replaced inside a longer word and each time it occurs in one. The space in "/a b/fw"
  // does not split the word, so the path stays a single argument.
  const auto debug = board::emulator_command({"qemu-system-riscv32", "-M", "sifive_e", "-kernel={elf}", "{elf}{elf}"},
                                             "/a b/fw", 40123);
  ASSERT_TRUE(debug);
  EXPECT_EQ(debug->args, (std::vector<std::string>{"-M", "sifive_e", "-kernel=/a b/fw", "/a b/fw/a b/fw", "-S", "-gdb",
                                                   "tcp:127.0.0.1:40123"}));
  // With no words there is no program to run, so the result is empty rather than a command.
  EXPECT_FALSE(board::emulator_command({}, elf));
  EXPECT_FALSE(board::emulator_command({""}, elf));
}

TEST(EmulatorCommand, ProgramsAreFoundOnThePathInTheOrderNamed) {
  testing::TempDir dir;
  testing::write_file(dir / "a" / "riscv64-unknown-elf-gdb", "#!/bin/sh\n");
  testing::write_file(dir / "b" / "gdb-multiarch", "#!/bin/sh\n");
  testing::write_file(dir / "c" / "gdb-multiarch", "not executable");
  fs::permissions(dir / "a" / "riscv64-unknown-elf-gdb", fs::perms::owner_all);
  fs::permissions(dir / "b" / "gdb-multiarch", fs::perms::owner_all);
  // Folder c comes first on the path, but its gdb-multiarch has no execute permission and must be
  // passed over.
  const std::string path = (dir / "c").string() + ":" + (dir / "a").string() + ":" + (dir / "b").string();
  // The order of the names outranks the order of the folders: a comes before b on the path, yet
  // the gdb-multiarch in b wins over the other name in a.
  EXPECT_EQ(board::find_program(board::gdb_names(), path), dir / "b" / "gdb-multiarch");
  EXPECT_EQ(board::find_program({"riscv64-unknown-elf-gdb"}, path), dir / "a" / "riscv64-unknown-elf-gdb");
  EXPECT_FALSE(board::find_program({"qemu-system-riscv64"}, path));
  EXPECT_FALSE(board::find_program({"gdb-multiarch"}, (dir / "c").string())) << "not executable";
  EXPECT_EQ(board::find_program({(dir / "a" / "riscv64-unknown-elf-gdb").string()}, ""),
            dir / "a" / "riscv64-unknown-elf-gdb");
}

TEST(EmulatorCommand, AFreeLoopbackPortCanBeListenedOn) {
  const auto port = board::free_loopback_port();
  ASSERT_TRUE(port) << port.error().message;
  EXPECT_GT(*port, 0);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port comes back in host byte order, hence htons. The bind succeeds only if
  // free_loopback_port() has let go of the port it found.
  addr.sin_port = htons(*port);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

TEST(EmulatorCommand, HowARunEnded) {
  const struct {
    // The exit code comes first, then the signal, which is 0 when the program ended by itself.
    ExitStatus status;
    // A requested stop outranks the signal: {0, 15} with true reads as stopped, not as ended by
    // signal 15.
    bool stopped;
    const char* text;
  } cases[] = {
      {{0, 0}, false, "✅ The program ended (exit 0)"},
      {{1, 0}, false, "❌ The program failed (exit 1)"},
      {{3, 0}, false, "❌ The program failed (exit 3)"},
      {{0, 9}, false, "❌ The emulator was ended by signal 9"},
      {{0, 15}, true, "⏹ The program was stopped"},
  };
  for (const auto& c : cases) EXPECT_EQ(board::emulator_end_text(c.status, c.stopped), c.text);
}

}  // namespace
}  // namespace oak
