#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "platform/process_session.hpp"
#include "util/result.hpp"

namespace oak::board {

// The emulator's command line when the setting `emulator_command` is not
// set: QEMU's RISC-V virt machine, whose RAM starts at 0x80000000 like the
// board's, with the UART on standard input and output and semihosting on
// the same output. "{elf}" stands for the program.
std::vector<std::string> default_emulator_command();

inline constexpr const char* kElfPlaceholder = "{elf}";
inline constexpr const char* kQemuMissing = "⚠️ QEMU is not installed: apt install qemu-system-misc (macOS: brew install qemu)";
inline constexpr const char* kGdbMissing =
    "⚠️ GDB is not installed: apt install gdb-multiarch (macOS: brew install riscv64-elf-gdb)";

// `command` with "{elf}" replaced by `elf` wherever it stands in a word; a
// debug run (`gdb_port` set) also starts halted with a GDB server on that
// loopback port ("-S -gdb tcp:127.0.0.1:PORT"). An empty command is an error.
Result<ProcessCommand> emulator_command(const std::vector<std::string>& command, const std::filesystem::path& elf,
                                        std::optional<std::uint16_t> gdb_port = std::nullopt);

// The first of `names` found as an executable on `path_env` (a PATH value),
// or for a name with a slash, the name itself when it is executable.
std::optional<std::filesystem::path> find_program(const std::vector<std::string>& names, const std::string& path_env);
// The same on this process's PATH.
std::optional<std::filesystem::path> find_program(const std::vector<std::string>& names);

// The debuggers that know RISC-V, in the order they are looked for.
std::vector<std::string> gdb_names();

// GDB's arguments for `elf`, connected to the server on `port`.
std::vector<std::string> gdb_arguments(const std::filesystem::path& elf, std::uint16_t port);

// A TCP port on 127.0.0.1 that nothing listens on now.
Result<std::uint16_t> free_loopback_port();

// How a run ended, for the Serial view and the status: the virt machine's
// test device ends QEMU with status 0 for 0x5555 and with the code of
// 0x3333 (code << 16 | 0x3333).
std::string emulator_end_text(const ExitStatus& status, bool stopped);

}  // namespace oak::board
