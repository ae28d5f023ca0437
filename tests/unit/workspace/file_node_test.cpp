/*
 * Checks the tree of files and folders that the workspace shows. build_tree reads a root from
 * disk, scan_tree also reports which folders it listed, and insert adds one path to an existing
 * tree. The tests compare trees through dump_tree, which gives text, and all_paths, which gives a
 * flat list. Nodes are told apart by their real path, while the name is for display and need not
 * be unique. One test may switch to another user in a child process to meet a folder it cannot
 * read.
 */
#include "workspace/file_node.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/temp_dir.hpp"
#include "support/workspace_tree.hpp"

namespace oak::workspace {
namespace {

namespace fs = std::filesystem;
using testing::all_paths;
using testing::child_folder;
using testing::dump_tree;
using testing::TempDir;
using testing::write_file;

// The tree as the plain algorithm makes it: every entry of a pre-order walk
// that does not enter links, placed by insert().
FileNode walk_and_insert(const fs::path& root) {
  FileNode node = FileNode::folder(root_name(root), root);
  std::error_code ec;
  // With the error code a failing step ends the walk instead of throwing. The iterator does not
  // enter links to folders unless told to.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    insert(node, root, it->path());
  return node;
}

// Looks at direct children only and by full path, since two children can share a display name. The
// node must be a folder, and the pointer holds only until that folder's children change.
const FileNode* child_at(const FileNode& node, const fs::path& path) {
  for (const auto& child : node.as_folder()->children)
    if (child.path() == path) return &child;
  return nullptr;
}

TEST(BuildTree, EmptyFolderGivesRootWithoutChildren) {
  TempDir dir;
  const FileNode tree = build_tree(dir.path());
  ASSERT_TRUE(tree.is_folder());
  EXPECT_EQ(tree.as_folder()->name, dir.path().filename().string());
  EXPECT_EQ(tree.path(), dir.path());
  EXPECT_TRUE(tree.as_folder()->children.empty());
}

TEST(BuildTree, MissingRootOrFileRootGivesEmptyFolder) {
  TempDir dir;
  write_file(dir / "plain.txt", "x");
  // Neither root can be listed, but the tree still carries the path it was asked for.
  for (const fs::path& root : {dir / "missing", dir / "plain.txt"}) {
    const FileNode tree = build_tree(root);
    ASSERT_TRUE(tree.is_folder()) << root;
    EXPECT_EQ(tree.path(), root);
    EXPECT_TRUE(tree.as_folder()->children.empty()) << root;
  }
}

TEST(RootName, UsesFinalComponentOrWholePath) {
  // A trailing slash leaves an empty last component, so the one before it is used. "a/.." says
  // nothing useful at its end and is shown whole, and a byte that is not UTF-8 becomes U+FFFD.
  const std::pair<fs::path, std::string> cases[] = {
      {".", "."},         {"/", "/"},         {"proj/", "proj"},  {"proj", "proj"},
      {"a/b/proj", "proj"}, {"a/..", "a/.."}, {"./x", "x"},        {"x/\xFF", "\xEF\xBF\xBD"},
  };
  for (const auto& [root, name] : cases) EXPECT_EQ(root_name(root), name) << root;
}

TEST(BuildTree, RelativeRootsKeepTheirSpellingInPaths) {
  TempDir dir;
  write_file(dir / "proj/src/main.rs", "");
  testing::ScopedCwd cwd(dir.path());
  const FileNode trailing = build_tree("proj/");
  EXPECT_EQ(trailing.as_folder()->name, "proj");
  EXPECT_EQ(trailing.path(), fs::path("proj/"));
  // The paths below the root are joined to it as given, so they stay relative and "proj/" gets no
  // second slash.
  EXPECT_EQ(dump_tree(trailing), "proj/ proj/\n  src/ proj/src\n    proj/src/main.rs\n");

  const FileNode dot = build_tree(".");
  EXPECT_EQ(dot.as_folder()->name, ".");
  ASSERT_EQ(dot.as_folder()->children.size(), 1u);
  EXPECT_EQ(dot.as_folder()->children[0].path(), fs::path("./proj"));
}

TEST(BuildTree, HiddenEntriesAreIncluded) {
  TempDir dir;
  write_file(dir / ".gitignore", "target\n");
  write_file(dir / ".cargo/config.toml", "");
  const FileNode tree = build_tree(dir.path());
  EXPECT_NE(child_at(tree, dir / ".gitignore"), nullptr);
  const FileNode* cargo = child_folder(tree, ".cargo");
  ASSERT_NE(cargo, nullptr);
  ASSERT_EQ(cargo->as_folder()->children.size(), 1u);
  EXPECT_EQ(cargo->as_folder()->children[0].path(), dir / ".cargo/config.toml");
}

TEST(BuildTree, LeavesOutTheTemporaryFilesOfSaves) {
  TempDir dir;
  // Only the two names ending in eight hex digits are taken for temporary files; the one ending in
  // "notes" stays. src is still shown, though its single file is left out.
  for (const char* name : {"main.rs", ".main.rs.oakbench-0123abcd", "src/.lib.rs.oakbench-89abcdef",
                           ".main.rs.oakbench-notes"})
    write_file(dir / name, "");
  std::vector<fs::path> shown = all_paths(build_tree(dir.path()));
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<fs::path>{dir / ".main.rs.oakbench-notes", dir / "main.rs", dir / "src"}));
}

TEST(BuildTree, LinksAreListedButNotEntered) {
  TempDir dir;
  TempDir outside;
  write_file(outside / "deep/file.rs", "");
  write_file(dir / "target.txt", "");
  fs::create_directory_symlink(outside / "deep", dir / "to_dir");
  fs::create_symlink(dir / "target.txt", dir / "to_file");
  // A link whose target does not exist is listed as a file, just like a link to a file.
  fs::create_symlink(dir / "nowhere", dir / "dangling");

  const TreeScan scan = scan_tree(dir.path());
  const FileNode* to_dir = child_at(scan.tree, dir / "to_dir");
  ASSERT_NE(to_dir, nullptr);
  ASSERT_TRUE(to_dir->is_folder());
  EXPECT_EQ(to_dir->as_folder()->name, "to_dir");
  EXPECT_TRUE(to_dir->as_folder()->children.empty());
  for (const char* name : {"to_file", "dangling"}) {
    const FileNode* node = child_at(scan.tree, dir / name);
    ASSERT_NE(node, nullptr) << name;
    EXPECT_TRUE(node->is_file()) << name;
  }
  // Nothing behind a link is read, so nothing behind it gets watched either.
  EXPECT_EQ(scan.listed_dirs, std::vector<fs::path>{dir.path()});
}

TEST(BuildTree, RootThatIsALinkIsEntered) {
  TempDir dir;
  write_file(dir / "real/src/main.rs", "");
  fs::create_directory_symlink(dir / "real", dir / "link");
  // The paths go through the link's own name, not through the folder it points to, so they match
  // the root the caller gave.
  const FileNode tree = build_tree(dir / "link");
  EXPECT_EQ(dump_tree(tree), "link/ " + (dir / "link").string() + "\n  src/ " + (dir / "link/src").string() +
                                 "\n    " + (dir / "link/src/main.rs").string() + "\n");
}

TEST(BuildTree, FoldersDifferingInCaseStaySeparate) {
  TempDir dir;
  write_file(dir / "Src/upper.rs", "");
  write_file(dir / "src/lower.rs", "");
  const FileNode tree = build_tree(dir.path());
  const FileNode* upper = child_folder(tree, "Src");
  const FileNode* lower = child_folder(tree, "src");
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(all_paths(*upper), std::vector<fs::path>{dir / "Src/upper.rs"});
  EXPECT_EQ(all_paths(*lower), std::vector<fs::path>{dir / "src/lower.rs"});
}

// The names of a folder's children, in order, folders marked with "/".
std::vector<std::string> child_names(const FileNode& node) {
  std::vector<std::string> names;
  for (const auto& child : node.as_folder()->children)
    names.push_back(child.path().filename().string() + (child.is_folder() ? "/" : ""));
  return names;
}

TEST(BuildTree, ListsFoldersFirstThenFilesEachInNaturalOrder) {
  TempDir dir;
  TempDir outside;
  // Chosen so that plain byte order would fail: file10 would come before file2, capitals before
  // small letters and mod10 before mod9.
  for (const char* name : {"file10.rs", "file2.rs", "File3.rs", "b.rs", "A/z.rs", "a.rs", "A/B/c.toml", ".hidden/x",
                           "Cargo.toml", "src/main.rs", "src/bin/tool.rs", "zz/yy/xx/ww.rs", "m", "mod9/x", "mod10/x"})
    write_file(dir / name, "");
  fs::create_directory(dir / "empty");
  fs::create_directory_symlink(outside.path(), dir / "src/linked");
  write_file(dir / "src/lib.rs", "");

  const FileNode tree = build_tree(dir.path());

  EXPECT_EQ(child_names(tree), (std::vector<std::string>{".hidden/", "A/", "empty/", "mod9/", "mod10/", "src/", "zz/",
                                                         "a.rs", "b.rs", "Cargo.toml", "file2.rs", "File3.rs",
                                                         "file10.rs", "m"}));
  // A link to a folder sorts as a folder.
  EXPECT_EQ(child_names(*child_folder(tree, "src")), (std::vector<std::string>{"bin/", "linked/", "lib.rs", "main.rs"}));
  // The same entries as a plain walk, only in another order.
  auto walked = all_paths(walk_and_insert(dir.path()));
  auto listed = all_paths(tree);
  std::sort(walked.begin(), walked.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, walked);
}

TEST(BuildTree, DimsWhatTheGitignoreFilesNameAndTargetFolders) {
  TempDir dir;
  // One line for each kind of rule: a comment, a pattern tied to the root, a wildcard, an
  // exception to it, and a pattern for folders only.
  write_file(dir / ".gitignore", "# build output\n/dist\n*.log\n!keep.log\nsecrets/\n");
  write_file(dir / "crate/.gitignore", "generated.rs\n");
  // Several names are near misses that must stay undimmed: src/dist lies below the root,
  // notes/secrets is a file, and src/generated.rs is outside the crate folder whose .gitignore
  // names it. The target folders are dimmed though no rule mentions them.
  for (const char* name : {"dist/app", "out.log", "keep.log", "secrets/key", "notes/secrets", "target/debug/app",
                           "crate/target/x", "crate/src/generated.rs", "crate/src/main.rs", "src/dist/kept.rs",
                           "src/generated.rs", "Cargo.toml"})
    write_file(dir / name, "");

  const FileNode tree = build_tree(dir.path());

  std::vector<std::string> dimmed;
  // A lambda cannot name itself, so it is passed in as an argument. The return type has to be
  // written out because the body calls itself before it could be deduced.
  const auto collect = [&](const auto& self, const FileNode& node) -> void {
    for (const auto& child : node.as_folder()->children) {
      if (child.dimmed()) dimmed.push_back(child.path().lexically_relative(dir.path()).generic_string());
      if (child.is_folder()) self(self, child);
    }
  };
  collect(collect, tree);
  std::sort(dimmed.begin(), dimmed.end());
  // Anchored /dist only at the root; secrets/ only as a folder; a nested
  // .gitignore only below its folder; everything in a dimmed folder too.
  EXPECT_EQ(dimmed, (std::vector<std::string>{"crate/src/generated.rs", "crate/target", "crate/target/x", "dist",
                                              "dist/app", "out.log", "secrets", "secrets/key", "target", "target/debug",
                                              "target/debug/app"}));
}

TEST(Insert, DeepPathCreatesMissingFolders) {
  TempDir dir;
  write_file(dir / "x/y/z.rs", "");
  FileNode root = FileNode::folder("root", dir.path());
  // x and y do not exist in the tree yet and are made on the way down to the file.
  insert(root, dir.path(), dir / "x/y/z.rs");
  EXPECT_EQ(dump_tree(root), "root/ " + dir.path().string() + "\n  x/ " + (dir / "x").string() + "\n    y/ " +
                                 (dir / "x/y").string() + "\n      " + (dir / "x/y/z.rs").string() + "\n");

  // A second entry below x joins the folders made above; the base itself
  // places nothing.
  insert(root, dir.path(), dir / "x/w.rs");
  insert(root, dir.path(), dir.path());
  ASSERT_EQ(root.as_folder()->children.size(), 1u);
  // x/w.rs comes after x/y because insert puts new entries at the end; the sorted order is the
  // work of build_tree.
  EXPECT_EQ(all_paths(root), (std::vector<fs::path>{dir / "x", dir / "x/y", dir / "x/y/z.rs", dir / "x/w.rs"}));
}

TEST(Insert, FileChildIsNotEnteredAndFileNodeTakesNothing) {
  TempDir dir;
  FileNode root = FileNode::folder("root", dir.path());
  // The tree holds x as a file, while the path inserted next needs x as a folder.
  root.as_folder()->children.push_back(FileNode::file(dir / "x"));
  insert(root, dir.path(), dir / "x/q.rs");
  // The file stays as it was, and a folder of the same path is added beside it to take q.rs.
  ASSERT_EQ(root.as_folder()->children.size(), 2u);
  EXPECT_TRUE(root.as_folder()->children[0].is_file());
  EXPECT_EQ(all_paths(root.as_folder()->children[1]), std::vector<fs::path>{dir / "x/q.rs"});

  FileNode leaf = FileNode::file(dir / "f");
  // A file has no children, so the call must leave it unchanged.
  insert(leaf, dir / "f", dir / "f/g");
  EXPECT_EQ(leaf, FileNode::file(dir / "f"));
}

TEST(BuildTree, NamesThatAreNotUtf8StayUnderTheirRealParent) {
  TempDir dir;
  // Three different folders that look the same on screen: each bad byte is shown as U+FFFD, which
  // the third name really contains. Matching by display name would mix up their files.
  write_file(dir / "a\xFF/one.rs", "");
  write_file(dir / "a\xFE/two.rs", "");
  write_file(dir / "a\xEF\xBF\xBD/three.rs", "");  // spelled with a real U+FFFD
  FileNode tree = build_tree(dir.path());
  ASSERT_EQ(tree.as_folder()->children.size(), 3u);
  for (const auto& [folder, file] : {std::pair{"a\xFF", "one.rs"}, {"a\xFE", "two.rs"},
                                     {"a\xEF\xBF\xBD", "three.rs"}}) {
    const FileNode* node = child_at(tree, dir / folder);
    ASSERT_NE(node, nullptr) << folder;
    EXPECT_EQ(node->as_folder()->name, "a\xEF\xBF\xBD");
    EXPECT_EQ(all_paths(*node), std::vector<fs::path>{dir / folder / file}) << folder;
  }
  // insert() places by the real name as well.
  write_file(dir / "a\xFE/sub/four.rs", "");
  insert(tree, dir.path(), dir / "a\xFE/sub/four.rs");
  // "sub" comes after two.rs although it is a folder, as insert appends without sorting.
  EXPECT_EQ(all_paths(*child_at(tree, dir / "a\xFE")),
            (std::vector<fs::path>{dir / "a\xFE/two.rs", dir / "a\xFE/sub", dir / "a\xFE/sub/four.rs"}));
  EXPECT_EQ(all_paths(*child_at(tree, dir / "a\xFF")), std::vector<fs::path>{dir / "a\xFF/one.rs"});
}

// Builds the tree in a child process without the right to read `locked`
// (root reads every folder whatever its mode bits say) and returns its dump.
std::string dump_without_read_permission(const fs::path& root, const fs::path& locked) {
  fs::permissions(locked, fs::perms::none);
  // For an ordinary user the removed rights already apply, so no child process is needed.
  if (::geteuid() != 0) return dump_tree(build_tree(root));
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // The group has to change first: once the user is no longer root, setgid would be refused.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::string text = dump_tree(build_tree(root));
    // The dump travels through the pipe because the child's memory is its own. A short write
    // counts as a failure, so the parent does not compare half a dump.
    const bool ok = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(ok ? 0 : 3);
  }
  ::close(fds[1]);
  std::string text;
  char buf[4096];
  // Reads until the end before waiting for the child; a dump larger than the pipe holds would
  // otherwise leave both sides waiting. The end comes only because the parent has closed its own
  // writing side.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return text;
}

TEST(BuildTree, UnlistableFolderIsPresentWithoutChildrenAndSiblingsRemain) {
  TempDir dir;
  write_file(dir / "before.rs", "");
  write_file(dir / "locked/secret.rs", "");
  write_file(dir / "after/inside.rs", "");
  // The other user must be able to reach the test folder.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  // Taken while everything is readable, to serve as the basis for the expected text.
  const std::string unlocked = dump_tree(build_tree(dir.path()));
  const std::string text = dump_without_read_permission(dir.path(), dir / "locked");
  // Only a failed child under root leads to a skip; for other users a wrong result is still a
  // failure.
  if (text == "child failed" && ::geteuid() == 0)
    GTEST_SKIP() << "running as root and could not drop to an unprivileged user to make a folder unreadable";
  std::string expected = unlocked;
  // The line of a file two levels down, indented by four spaces. Cutting just this line from the
  // full dump gives what must remain: the locked folder itself and both of its neighbours.
  const std::string secret = "    " + (dir / "locked/secret.rs").string() + "\n";
  expected.erase(expected.find(secret), secret.size());
  EXPECT_EQ(text, expected);
  EXPECT_NE(text.find("locked/ " + (dir / "locked").string()), std::string::npos);
}

}  // namespace
}  // namespace oak::workspace
