// A program opened in a terminal gets its words as they stand: what each
// terminal runs after its flag, run here, prints them back unchanged.
#include <gtest/gtest.h>

#ifndef __APPLE__

#include <string>
#include <vector>

#include "platform/process.hpp"
#include "platform/terminal_launcher.hpp"

namespace oak {
namespace {

TEST(TerminalProgram, EveryTerminalRunsTheWordsWithoutAShellReadingThem) {
  const std::vector<std::string> argv = {"printf", "%s|", "a b", "$(echo no)", ";", "'", "\"", "*"};
  const auto commands = terminal_program_commands(argv, std::string("my-terminal"));
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands.front().program, "my-terminal");
  for (const TerminalCommand& command : commands) {
    ASSERT_GE(command.args.size(), 2u) << command.program;
    ProcessSpec spec;
    spec.program = command.args[1];
    spec.args.assign(command.args.begin() + 2, command.args.end());
    auto run = run_process(spec);
    ASSERT_TRUE(run) << command.program;
    EXPECT_EQ(run->out, "a b|$(echo no)|;|'|\"|*|") << command.program;
  }
}

}  // namespace
}  // namespace oak

#endif
