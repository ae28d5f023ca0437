/*
 * Checks which folder a build is given and what name is shown for it. Both tests walk a table of
 * cases, pass plain paths to choose_build_folder or build_folder_name, and compare the answer with
 * the expected one.
 */
#include "build/build_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace oak::build {
namespace {

namespace fs = std::filesystem;
using oak::testing::ScopedCwd;
using oak::testing::TempDir;
using oak::testing::write_file;

TEST(BuildFolder, FollowsTheActiveTabThenTheLastSaveThenTheFirstOpenFolder) {
  // Only the tab's project is looked up on disk, so blink/ and loose/ are real. The folders saved,
  // first and start are never created: they must be returned as given, without having to exist.
  TempDir dir;
  // blink/ is a project with a nested module folder; loose/ has no manifest.
  write_file(dir / "blink/Cargo.toml", "[package]\n");
  write_file(dir / "blink/src/drivers/led.rs", "");
  write_file(dir / "loose/notes.txt", "");
  const fs::path saved = dir / "saved";
  const fs::path first = dir / "first";
  const fs::path start = dir / "start";

  struct Case {
    const char* name;
    std::optional<fs::path> active_file;
    std::optional<fs::path> last_saved;
    std::vector<fs::path> open_folders;
    fs::path expected;
  };
  // From led.rs the search climbs past drivers/ and src/ to blink/. The tab in loose/ falls
  // through to saved, which holds only while no folder above the temporary one has a Cargo.toml.
  const Case cases[] = {
      {"the tab's project wins", dir / "blink/src/drivers/led.rs", saved, {first}, dir / "blink"},
      {"its manifest itself", dir / "blink/Cargo.toml", saved, {first}, dir / "blink"},
      {"a tab outside any project", dir / "loose/notes.txt", saved, {first}, saved},
      {"no tab: the last save", std::nullopt, saved, {first, dir / "blink"}, saved},
      {"nothing saved: the first open folder", std::nullopt, std::nullopt, {first, dir / "blink"}, first},
      {"nothing at all", std::nullopt, std::nullopt, {}, start},
  };
  for (const auto& c : cases)
    EXPECT_EQ(choose_build_folder({c.active_file, c.last_saved, c.open_folders, start}), c.expected) << c.name;
}

TEST(BuildFolder, IsNamedByItsLastComponent) {
  TempDir dir;
  const fs::path here = dir / "here";
  fs::create_directories(here);
  ScopedCwd cwd(here);
  struct Case {
    fs::path folder;
    std::string name;
  };
  // A trailing slash leaves std::filesystem's filename() empty, and so does "/", so the name can't
  // be taken from filename() alone.
  const Case cases[] = {
      {"/home/u/OAKBENCH/blink", "blink"},
      {"/home/u/OAKBENCH/blink/", "blink"},
      {"Rust_Project", "Rust_Project"},
      {"", "here"},  // the working directory
      {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(build_folder_name(c.folder), c.name) << c.folder;
}

}  // namespace
}  // namespace oak::build
