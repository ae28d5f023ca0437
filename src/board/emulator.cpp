/*
 * Prepares what an emulator run needs without starting it: the command line with the program
 * filled in, the paths of the tools, a port for the GDB server and the text for how the run ended.
 * In a debug run the same port must go to emulator_command and gdb_arguments, so that GDB connects
 * where the emulator listens.
 */
#include "board/emulator.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace oak::board {
namespace fs = std::filesystem;

std::vector<std::string> default_emulator_command() {
  return {"qemu-system-riscv64", "-machine", "virt",          "-bios",
          "none",                "-nographic", "-semihosting-config", "enable=on,target=native",
          "-kernel",             kElfPlaceholder};
}

Result<ProcessCommand> emulator_command(const std::vector<std::string>& command, const fs::path& elf,
                                        std::optional<std::uint16_t> gdb_port) {
  if (command.empty() || command.front().empty()) return Error{"❌ The setting emulator_command is empty"};
  std::vector<std::string> words;
  for (std::string word : command) {
    // The search goes on behind the inserted path, so a path that itself contains {elf} is not
    // expanded without end.
    for (std::size_t at = word.find(kElfPlaceholder); at != std::string::npos;
         at = word.find(kElfPlaceholder, at + elf.string().size())) {
      word.replace(at, std::strlen(kElfPlaceholder), elf.string());
    }
    words.push_back(std::move(word));
  }
  if (gdb_port) {
    words.insert(words.end(), {"-S", "-gdb", "tcp:127.0.0.1:" + std::to_string(*gdb_port)});
  }
  ProcessCommand out;
  out.program = words.front();
  out.args.assign(words.begin() + 1, words.end());
  return out;
}

std::optional<fs::path> find_program(const std::vector<std::string>& names, const std::string& path_env) {
  // Names outrank directories: the second name is tried only when the first was found in none of
  // them.
  for (const std::string& name : names) {
    if (name.find('/') != std::string::npos) {
      if (::access(name.c_str(), X_OK) == 0) return fs::path(name);
      continue;
    }
    std::size_t at = 0;
    // The <= gives an empty PATH one round, which looks in the working directory; it does the same
    // for an empty entry after a final colon.
    while (at <= path_env.size()) {
      const std::size_t end = std::min(path_env.find(':', at), path_env.size());
      // An empty entry is the working directory, as for the shell.
      const fs::path dir = end > at ? fs::path(path_env.substr(at, end - at)) : fs::path(".");
      const fs::path candidate = dir / name;
      std::error_code ec;
      // A directory can pass the X_OK test as well, so the candidate must also be a regular file.
      if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      at = end + 1;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> find_program(const std::vector<std::string>& names) {
  const char* path = std::getenv("PATH");
  return find_program(names, path ? path : "");
}

std::vector<std::string> gdb_names() { return {"gdb-multiarch", "riscv64-unknown-elf-gdb", "riscv64-elf-gdb"}; }

std::vector<std::string> gdb_arguments(const fs::path& elf, std::uint16_t port) {
  return {elf.string(), "-ex", "target remote 127.0.0.1:" + std::to_string(port)};
}

Result<std::uint16_t> free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Error{std::strerror(errno)};
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname then tells which one it was.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // Kept before close, which may change errno.
    const int e = errno;
    ::close(fd);
    return Error{std::strerror(e)};
  }
  ::close(fd);
  return static_cast<std::uint16_t>(ntohs(addr.sin_port));
}

std::string emulator_end_text(const ExitStatus& status, bool stopped) {
  // Tested first, because a requested stop may end the emulator by a signal or with a nonzero
  // code, and that is not a failure.
  if (stopped) return "⏹ The program was stopped";
  if (status.signal != 0) return "❌ The emulator was ended by signal " + std::to_string(status.signal);
  if (status.code == 0) return "✅ The program ended (exit 0)";
  return "❌ The program failed (exit " + std::to_string(status.code) + ")";
}

}  // namespace oak::board
