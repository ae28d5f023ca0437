#include "settings/state_dir.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace oak {
namespace {

namespace fs = std::filesystem;

#ifndef __APPLE__
struct StateCase {
  std::optional<std::string> xdg_state_home;
  fs::path expected;
};

TEST(StateDir, FollowsXdgStateHomeOnlyWhenItIsAnAbsolutePath) {
  const StateCase cases[] = {
      {std::nullopt, "/home/u/.local/state/oakbench"},
      {"/var/state", "/var/state/oakbench"},
      {"/var/state/", "/var/state/oakbench"},
      {"", "/home/u/.local/state/oakbench"},           // empty counts as unset
      {"rel/state", "/home/u/.local/state/oakbench"},  // relative is invalid
  };
  for (const auto& c : cases) {
    Environment env{{"HOME", "/home/u"}};
    if (c.xdg_state_home) env["XDG_STATE_HOME"] = *c.xdg_state_home;
    EXPECT_EQ(state_directory(env), c.expected) << "XDG_STATE_HOME=" << c.xdg_state_home.value_or("(unset)");
  }
}
#else
TEST(StateDir, IsTheFolderThatHoldsTheSettingsFile) {
  const Environment env{{"HOME", "/Users/u"}, {"XDG_STATE_HOME", "/var/state"}};
  EXPECT_EQ(state_directory(env), "/Users/u/Library/Application Support/OAKBENCH");
  EXPECT_EQ(state_directory(env), settings_file_path(env).parent_path());
}
#endif

}  // namespace
}  // namespace oak
