/*
 * Checks where state_directory and cache_directory point for a given environment map, without
 * creating any folder here. On most platforms the two follow separate XDG variables and fall back
 * to fixed places under HOME; on Apple systems they are Library folders.
 */
#include "settings/state_dir.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace oak {
namespace {

namespace fs = std::filesystem;

#ifndef __APPLE__
// An absent value leaves the variable out of the map, which is a different input from an empty
// string.
struct XdgCase {
  std::optional<std::string> value;
  fs::path state, cache;
};

TEST(StateDir, FollowsTheXdgVariablesOnlyWhenTheyAreAbsolutePaths) {
  const XdgCase cases[] = {
      {std::nullopt, "/home/u/.local/state/oakbench", "/home/u/.cache/oakbench"},
      {"/var/x", "/var/x/oakbench", "/var/x/oakbench"},
      {"/var/x/", "/var/x/oakbench", "/var/x/oakbench"},
      {"", "/home/u/.local/state/oakbench", "/home/u/.cache/oakbench"},       // empty counts as unset
      {"rel/x", "/home/u/.local/state/oakbench", "/home/u/.cache/oakbench"},  // relative is invalid
  };
  for (const auto& c : cases) {
    // Each map sets one variable only, so a function that read the other's variable would give a
    // wrong folder in the cross-checks below.
    Environment state_env{{"HOME", "/home/u"}}, cache_env{{"HOME", "/home/u"}};
    if (c.value) {
      state_env["XDG_STATE_HOME"] = *c.value;
      cache_env["XDG_CACHE_HOME"] = *c.value;
    }
    // Gives failure messages a readable text when there is no value.
    const std::string shown = c.value.value_or("(unset)");
    EXPECT_EQ(state_directory(state_env), c.state) << "XDG_STATE_HOME=" << shown;
    EXPECT_EQ(cache_directory(cache_env), c.cache) << "XDG_CACHE_HOME=" << shown;
    // Each folder follows its own variable only.
    EXPECT_EQ(cache_directory(state_env), "/home/u/.cache/oakbench");
    EXPECT_EQ(state_directory(cache_env), "/home/u/.local/state/oakbench");
  }
}
#else
// XDG_STATE_HOME is set to show that it has no effect here.
TEST(StateDir, IsTheFolderThatHoldsTheSettingsFile) {
  const Environment env{{"HOME", "/Users/u"}, {"XDG_STATE_HOME", "/var/state"}};
  EXPECT_EQ(state_directory(env), "/Users/u/Library/Application Support/OAKBENCH");
  EXPECT_EQ(state_directory(env), settings_file_path(env).parent_path());
  EXPECT_EQ(cache_directory(env), "/Users/u/Library/Caches/oakbench");
}
#endif

}  // namespace
}  // namespace oak
