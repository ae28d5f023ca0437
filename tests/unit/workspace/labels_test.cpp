/*
 * Checks the text shown for a path: file_label() puts a symbol before names with an exact,
 * case-sensitive .rs or .toml extension, and entry_name() gives the final component or nothing.
 */
#include "workspace/labels.hpp"

#include <gtest/gtest.h>

namespace oak::workspace {
namespace {

TEST(FileLabel, PrefixesOnlyExactRsAndTomlExtensions) {
  // A name that is just ".rs" has no extension by the rules of std::filesystem, while "..rs" has
  // the stem "." and the extension ".rs".
  const std::pair<const char*, const char*> cases[] = {
      {"src/main.rs", "📝 main.rs"},
      {"Cargo.toml", "📦 Cargo.toml"},
      {"README.md", "README.md"},
      {"lib.RS", "lib.RS"},
      {"x/.rs", ".rs"},
      {".toml", ".toml"},
      {"a.b.rs", "📝 a.b.rs"},
      {"..rs", "📝 ..rs"},
      {"main.rs.bak", "main.rs.bak"},
      {"Makefile", "Makefile"},
      {"trailing.", "trailing."},
      {"bad\xFF.rs", "📝 bad\xEF\xBF\xBD.rs"},
      {"x.r\xFF", "x.r\xEF\xBF\xBD"},
  };
  for (const auto& [path, label] : cases) EXPECT_EQ(file_label(path), label) << path;
}

TEST(EntryName, IsTheFinalComponentOrEmpty) {
  EXPECT_EQ(entry_name("a/b/main.rs"), "main.rs");
  EXPECT_EQ(entry_name("proj/"), "proj");
  EXPECT_EQ(entry_name("a/\xFF"), "\xEF\xBF\xBD");
  for (const char* none : {".", "/", "a/..", ""}) EXPECT_EQ(entry_name(none), "") << none;
}

}  // namespace
}  // namespace oak::workspace
