/*
 * Runs create, rename and delete operations on real temporary folders and checks both what they
 * return and what is left on disk. Most cases are rows of one table: a row names a target, a kind
 * of operation and the typed input, and the parameterized test builds the same small tree for it,
 * runs apply_file_op and compares the outcome. Rows that fail or do nothing must also leave the
 * tree as it was, which is checked by comparing text snapshots from before and after. The separate
 * tests cover what the table can't express, such as file content, links, relative paths and the
 * trash.
 */
#include "workspace/file_ops.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_dir.hpp"

namespace oak::workspace {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

FileOpState op(const fs::path& target, FileOpKind kind, std::string input) {
  return FileOpState{target, kind, std::move(input)};
}

// Every entry below `root` with the content of each file, as one text.
std::string snapshot(const fs::path& root) {
  // Folders end in "/" and files carry "=" with their content, so an empty folder ("empty/") and
  // an empty file ("empty=") give different text. The starting tree yields lines such as "dir/"
  // and "dir/inner.rs=inner".
  std::string out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    out += entry.path().lexically_relative(root).string();
    if (entry.is_regular_file()) out += "=" + read_file(entry.path());
    out += entry.is_directory() ? "/\n" : "\n";
  }
  return out;
}

// For the two "new" kinds the target is the folder that receives the entry, while for a rename it
// is the entry itself. An empty target means the test folder.
struct Case {
  const char* what;
  const char* target;  // below the test folder
  FileOpKind code;
  // A view with a length, not a C string, because one row holds a NUL byte in the middle of the
  // name and would otherwise be cut to "a".
  std::string_view input;  // "{root}" stands for the test folder
  const char* made;     // expected result path below the test folder; "" = nothing done
  const char* error;    // expected part of the error; null = success
};

constexpr char kSlash[] = "a name may not contain \"/\"";

// Starting from: keep.rs = "keep", old.rs = "old", dir/inner.rs = "inner", empty/
const Case kCases[] = {
    {"new file, name trimmed", "dir", FileOpKind::NewFile, " \t new.rs\xE2\x80\x83", "dir/new.rs", nullptr},
    {"new file over a file", "", FileOpKind::NewFile, "keep.rs", "", "already exists"},
    {"new file over a folder", "", FileOpKind::NewFile, "empty", "", "already exists"},
    {"new file in a subfolder", "", FileOpKind::NewFile, "a/b.rs", "", kSlash},
    {"new file, blank name", "", FileOpKind::NewFile, " \n ", "", "Not a name: \"\" — a name may not be empty"},
    {"new file up and out", "dir", FileOpKind::NewFile, "../escaped.rs", "",
     "Not a name: \"../escaped.rs\" — a name may not contain \"/\""},
    {"new file, absolute name", "dir", FileOpKind::NewFile, "{root}/abs.rs", "", kSlash},
    {"new file named dot", "", FileOpKind::NewFile, ".", "", "Not a name: \".\" — a name may not be \".\""},
    {"new file with a NUL byte", "", FileOpKind::NewFile, std::string_view("a\0b.rs", 6), "",
     "Not a name: \"a\\0b.rs\" — a name may not contain a NUL byte"},
    {"new folder, two levels", "dir", FileOpKind::NewFolder, "a/b", "", kSlash},
    {"new folder, absolute name", "", FileOpKind::NewFolder, "{root}/empty/abs", "", kSlash},
    {"new folder named dot dot", "dir", FileOpKind::NewFolder, "..", "", "a name may not be \"..\""},
    {"new folder over an entry", "", FileOpKind::NewFolder, "keep.rs", "", "already exists"},
    {"rename a file", "old.rs", FileOpKind::Rename, " renamed.rs ", "renamed.rs", nullptr},
    {"rename a folder", "dir", FileOpKind::Rename, "moved", "moved", nullptr},
    {"rename onto a file", "old.rs", FileOpKind::Rename, "keep.rs", "", "already exists"},
    {"rename a file onto an empty folder", "old.rs", FileOpKind::Rename, "empty", "", "already exists"},
    {"rename a folder onto an empty folder", "dir", FileOpKind::Rename, "empty", "", "already exists"},
    {"rename to its own name", "old.rs", FileOpKind::Rename, "old.rs", "", nullptr},
    {"rename, blank name", "old.rs", FileOpKind::Rename, "   ", "", "a name may not be empty"},
    {"rename up and out", "dir/inner.rs", FileOpKind::Rename, "../escaped.rs", "", kSlash},
    {"rename into a subfolder", "old.rs", FileOpKind::Rename, "empty/old.rs", "", kSlash},
    {"rename to an absolute name", "old.rs", FileOpKind::Rename, "{root}/empty/moved.rs", "", kSlash},
    {"rename to dot dot", "old.rs", FileOpKind::Rename, " .. ", "", "a name may not be \"..\""},
    {"rename of a missing entry", "gone.rs", FileOpKind::Rename, "x.rs", "", "cannot rename"},
};

class FileOps : public ::testing::TestWithParam<Case> {};

// Three outcomes are told apart: an error, success with a path, and success without one, where
// nothing had to be done.
TEST_P(FileOps, DoesWhatItSaysAndNeverReplaces) {
  const Case& c = GetParam();
  TempDir dir;
  write_file(dir / "keep.rs", "keep");
  write_file(dir / "old.rs", "old");
  write_file(dir / "dir/inner.rs", "inner");
  fs::create_directory(dir / "empty");
  // Taken after the setup and before the operation, so that any later difference comes from the
  // operation alone.
  const std::string before = snapshot(dir.path());

  // With std::filesystem, joining an empty path adds a trailing separator, so an empty target uses
  // the folder's own path instead.
  const fs::path target = std::string(c.target).empty() ? dir.path() : dir / c.target;
  std::string input(c.input);
  // The folder's path is known only at run time, so the table holds a placeholder; 6 is the length
  // of "{root}". Absolute names matter because joining a folder with an absolute path in
  // std::filesystem drops the folder and keeps only the absolute path.
  if (const auto at = input.find("{root}"); at != std::string::npos) input.replace(at, 6, dir.path().string());
  const auto result = apply_file_op(op(target, c.code, input));
  if (c.error) {
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().message.find(c.error), std::string::npos) << result.error().message;
    // The dialog reports a taken name and a refused one; it tells them by the code.
    EXPECT_EQ(result.error().code == std::errc::file_exists, std::string(c.error) == "already exists");
    // Refused names must carry invalid_argument and other errors must not. The row expecting
    // "cannot rename" therefore has to come with neither this code nor file_exists.
    const bool refused = std::string(c.error).find("a name may not") != std::string::npos;
    EXPECT_EQ(result.error().code == std::errc::invalid_argument, refused) << result.error().message;
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    if (refused) EXPECT_EQ(result.error().message.rfind("Not a name: \"", 0), 0u) << result.error().message;
  } else {
    ASSERT_TRUE(result.ok()) << result.error().message;
    // Of the rows without an error, only the rename to its own name gets here: the call succeeds
    // but holds no path, since nothing moved.
    if (std::string(c.made).empty()) {
      EXPECT_FALSE(result->has_value());
    } else {
      ASSERT_TRUE(result->has_value());
      // The path returned is the full one. A new file lands inside the target ("dir" gives
      // dir/new.rs), a renamed entry beside its old place ("old.rs" gives renamed.rs).
      EXPECT_EQ(**result, dir / c.made);
      EXPECT_TRUE(fs::exists(dir / c.made));
    }
  }
  // Covers rows with an error as well as the one that does nothing. A half-done operation, such as
  // a replaced file or a leftover folder, would show up here.
  if (c.error || std::string(c.made).empty()) {
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FileOps, ::testing::ValuesIn(kCases), [](const auto& param_info) {
  std::string name;
  // GoogleTest wants letters, digits and underscores in these names, so "new file, blank name"
  // becomes "new_file__blank_name". Two rows must not end up with the same name. The cast is
  // needed because std::isalnum is undefined for negative char values.
  for (const char* p = param_info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST(FileOps, NewFileIsEmptyAndRenameKeepsContent) {
  TempDir dir;
  write_file(dir / "old.rs", "fn main() {}\n");
  ASSERT_TRUE(apply_file_op(op(dir.path(), FileOpKind::NewFile, "made.rs")).ok());
  EXPECT_TRUE(fs::is_regular_file(dir / "made.rs"));
  EXPECT_EQ(fs::file_size(dir / "made.rs"), 0u);
  ASSERT_TRUE(apply_file_op(op(dir / "old.rs", FileOpKind::Rename, "new.rs")).ok());
  EXPECT_FALSE(fs::exists(dir / "old.rs"));
  EXPECT_EQ(read_file(dir / "new.rs"), "fn main() {}\n");
}

// A check with fs::exists follows the link and finds nothing, and a plain open for writing would
// then create elsewhere.rs through it. The link's own name counts as taken, so the call must fail
// and its target must stay absent.
TEST(FileOps, NewFileDoesNotWriteThroughADanglingLink) {
  TempDir dir;
  fs::create_symlink(dir / "elsewhere.rs", dir / "link.rs");
  const auto result = apply_file_op(op(dir.path(), FileOpKind::NewFile, "link.rs"));
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(fs::exists(dir / "elsewhere.rs"));
}

// Neither "/" nor an empty path has a last name that could be replaced, so the rename succeeds
// without a path, just like a rename to the same name.
TEST(FileOps, RenameOfAPathWithoutParentDoesNothing) {
  for (const fs::path& target : {fs::path("/"), fs::path()}) {
    const auto result = apply_file_op(op(target, FileOpKind::Rename, "x"));
    ASSERT_TRUE(result.ok()) << target;
    EXPECT_FALSE(result->has_value()) << target;
  }
}

// The parent of "Rust_Project" is an empty path. The result must stay the relative "Renamed" and
// not turn into something like "/Renamed".
TEST(FileOps, RenameOfARelativeRootStaysInTheWorkingDirectory) {
  TempDir dir;
  write_file(dir / "Rust_Project/src/main.rs", "x");
  // Declared after dir and so destroyed before it, while the temporary folder still exists.
  testing::ScopedCwd cwd(dir.path());
  const auto result = apply_file_op(op("Rust_Project", FileOpKind::Rename, "Renamed"));
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(**result, fs::path("Renamed"));
  EXPECT_EQ(read_file(dir / "Renamed/src/main.rs"), "x");
  EXPECT_FALSE(fs::exists(dir / "Rust_Project"));
}

TEST(FileOps, DeleteGoesToTheTrashNotOffTheDisk) {
  TempDir dir;
  TempDir data;
  write_file(dir / "proj/src/main.rs", "x");
  // On success the result is the path where the deleted entry now lies, and the whole folder must
  // be readable below it. The second temporary folder keeps the trash data apart from the project.
  const auto where = delete_entry(dir / "proj", {data.path().string(), std::nullopt});
  ASSERT_TRUE(where.ok()) << where.error().message;
  EXPECT_FALSE(fs::exists(dir / "proj"));
  EXPECT_EQ(read_file(*where / "src/main.rs"), "x");
}

}  // namespace
}  // namespace oak::workspace
