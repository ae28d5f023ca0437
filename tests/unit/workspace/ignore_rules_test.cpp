#include "workspace/ignore_rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace oak::workspace {
namespace {

TEST(IgnoreRules, MatchAsGitReadsTheFile) {
  struct Case {
    const char* gitignore;
    const char* base;  // the folder the file is in
    const char* path;
    bool folder;
    bool ignored;
  };
  const Case cases[] = {
      {"*.log\n", "", "out.log", false, true},
      {"*.log\n", "", "deep/down/out.log", false, true},
      {"*.log\n", "", "out.log.txt", false, false},
      {"/dist\n", "", "dist", true, true},
      {"/dist\n", "", "src/dist", true, false},
      {"docs/*.md\n", "", "docs/a.md", false, true},
      {"docs/*.md\n", "", "docs/sub/a.md", false, false},  // "*" stays within a folder
      {"docs/**/*.md\n", "", "docs/sub/deeper/a.md", false, true},
      {"docs/**/*.md\n", "", "docs/a.md", false, true},  // "**/" may stand for no folder
      {"**/cache\n", "", "a/b/cache", true, true},
      {"logs/**\n", "", "logs/x/y", false, true},
      {"logs/**\n", "", "logs", true, false},  // the content, not the folder itself
      {"build/\n", "", "build", true, true},
      {"build/\n", "", "build", false, false},  // a file named build is not a folder
      {"*.log\n!keep.log\n", "", "keep.log", false, false},
      {"!keep.log\n*.log\n", "", "keep.log", false, true},  // the later pattern wins
      {"# a comment\n\n   \n", "", "# a comment", false, false},
      {"\\#hash\n", "", "#hash", false, true},
      {"trailing   \n", "", "trailing", false, true},
      {"crlf.txt\r\n", "", "crlf.txt", false, true},
      {"file[0-9].rs\n", "", "file7.rs", false, true},
      {"file?.rs\n", "", "file10.rs", false, false},
      {"gen.rs\n", "crate", "crate/src/gen.rs", false, true},
      {"gen.rs\n", "crate", "other/gen.rs", false, false},  // only below its own folder
      {"/top\n", "crate/", "crate/top", false, true},
      {"/top\n", "crate/", "top", false, false},
  };
  for (const auto& c : cases) {
    IgnoreRules rules;
    rules.add(c.gitignore, c.base);
    EXPECT_EQ(rules.ignored(c.path, c.folder), c.ignored) << c.gitignore << " in '" << c.base << "' for " << c.path;
  }
}

// A cloned project may stack "**" so that trying every split of a deep path
// would never end; the answer still comes, and is right.
TEST(IgnoreRules, StackedDoubleStarsInADeepTreeAnswerRightAway) {
  std::string stacked;
  for (int i = 0; i < 40; ++i) stacked += "**/";
  std::string deep;
  for (int i = 0; i < 60; ++i) deep += "a/";
  IgnoreRules rules;
  rules.add(stacked + "z\n", "");
  EXPECT_FALSE(rules.ignored(deep + "y", false));
  EXPECT_TRUE(rules.ignored(deep + "z", false));
  // A line no one writes by hand is passed over.
  rules.add(std::string(2000, '*') + "\n", "");
  EXPECT_FALSE(rules.ignored("anything", false));
}

TEST(IgnoreRules, TruncateDropsTheRulesOfAFolderLeft) {
  IgnoreRules rules;
  rules.add("*.o\n", "");
  const std::size_t outer = rules.size();
  rules.add("!keep.o\n", "sub");
  EXPECT_FALSE(rules.ignored("sub/keep.o", false));
  rules.truncate(outer);
  EXPECT_TRUE(rules.ignored("sub/keep.o", false));
}

}  // namespace
}  // namespace oak::workspace
