/*
 * Exercises saving, bounded reading, private folder creation and link resolution against real
 * files in a temporary folder. The save tests set up a target, its folder or the umask, run one
 * save, then compare bytes, mode, inode, attributes and the number of entries left beside it.
 * Where permissions decide the outcome, the save runs in a forked child that has dropped root, and
 * its result comes back as text through a pipe for the parent to check. Umask and file modes are
 * real process and disk state, so the order of set-up steps matters.
 */
#include "util/file_io.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "util/save_temporaries.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Counts direct entries without descending, hidden names included, so a leftover temporary beside
// the target raises the count.
std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Follows links, and keeps the set-id and sticky bits along with the permissions. A failed stat
// leaves the zeroed struct, so a missing file reads as mode 0.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Sets the process's umask for the object's lifetime.
struct ScopedUmask {
  // umask returns the mask it replaces, which is the one way to learn the old value. The mask
  // belongs to the whole process, so it must be put back before another test creates files.
  explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous); }
  mode_t previous;
};

// The return type needs the word struct because the function stat hides the type of the same name.
struct stat stat_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st;
}

// Turns the result into plain text so that it can cross the pipe from the child; "saved" stands
// for success.
std::string save_outcome(const fs::path& path, std::string_view bytes) {
  const Status written = write_file_atomically(path, bytes);
  return written ? "saved" : written.error().message;
}

// Runs `body` in a child process as the unprivileged user 65534, where
// permission checks apply (they do not to root), and gives what it returned;
// without root the child stays the test's own user. None when the child
// could not drop to that user or died.
std::optional<std::string> as_other_user(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // The order matters: groups and group id must go first, since after setuid the process no
    // longer has the right to change them. Keeping root's supplementary groups could still grant
    // access the tests mean to deny.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(2);
    // The child leaves through _exit, so the destructors of objects copied by fork, such as the
    // caller's TempDir, do not run in it and delete the folder under the parent. A short write of
    // the result counts as failure, exit code 3.
    const std::string text = body();
    ::_exit(::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3);
  }
  ::close(fds[1]);
  std::string text;
  char buf[4096];
  // Reads until end of file, which arrives because the parent has closed its own copy of the write
  // end. Reading comes before waitpid so that a child with more text than the pipe holds cannot
  // block while the parent waits for it.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal fails the first test; one that could not change user or write its
  // result fails the second.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// Lets the other user of as_other_user into `folder` with `mode`.
void open_folder_to_others(const fs::path& folder, mode_t mode) { ::chmod(folder.c_str(), mode); }

TEST(WriteFileAtomically, ReplacesTheFileKeepingItsModeAndLeavesNothingBeside) {
  TempDir dir;
  const fs::path file = dir / "main.rs";
  // The old text is longer than the new, so overwriting without truncating would leave a visible
  // tail.
  write_file(file, "old and longer text\n");
  ::chmod(file.c_str(), 0750);
  ASSERT_TRUE(write_file_atomically(file, "new\n").ok());
  EXPECT_EQ(read_file(file), "new\n");
  EXPECT_EQ(mode_of(file), 0750u);
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(WriteFileAtomically, ANewFileGetsTheUmasksMode) {
  TempDir dir;
  // A new file asks for 0666, and 0666 with the bits of 027 removed is 0640.
  ScopedUmask mask(027);
  ASSERT_TRUE(write_file_atomically(dir / "new.rs", "x").ok());
  EXPECT_EQ(mode_of(dir / "new.rs"), 0640u);
}

TEST(WriteFileAtomically, ALinkStaysALinkAndItsTargetTakesTheBytes) {
  TempDir dir;
  write_file(dir / "real/main.rs", "old");
  fs::create_directory(dir / "project");
  // A relative link target counts from the folder holding the link, so this one leads out of
  // project to real/main.rs.
  fs::create_symlink("../real/main.rs", dir / "project/main.rs");
  fs::create_symlink("main.rs", dir / "project/again.rs");  // a chain of two
  ASSERT_TRUE(write_file_atomically(dir / "project/again.rs", "new").ok());
  EXPECT_TRUE(fs::is_symlink(dir / "project/main.rs"));
  EXPECT_TRUE(fs::is_symlink(dir / "project/again.rs"));
  EXPECT_EQ(read_file(dir / "real/main.rs"), "new");
  // The two links are the whole content; a temporary left next to a link instead of its target
  // would make three.
  EXPECT_EQ(entries_in(dir / "project"), 2u);
}

TEST(WriteFileAtomically, AMissingFolderIsAnErrorWithTheSystemsReason) {
  TempDir dir;
  const Status written = write_file_atomically(dir / "missing/main.rs", "x");
  ASSERT_FALSE(written.ok());
  // The wording is the system's text for ENOENT, so the test looks for a part of the message, not
  // the whole.
  EXPECT_NE(written.error().message.find("No such file"), std::string::npos) << written.error().message;
}

// The folder is open to everyone, so a rename over the file would succeed. The refusal therefore
// has to come from the file's own mode, and 0444 denies writing to its owner too, which covers a
// run without root.
TEST(WriteFileAtomically, AFileThisProcessMayNotWriteIsLeftAlone) {
  TempDir dir;
  const fs::path file = dir / "main.rs";
  write_file(file, "old\n");
  ::chmod(file.c_str(), 0444);
  // The folder would take the temporary file and the rename.
  open_folder_to_others(dir.path(), 0777);
  const auto outcome = as_other_user([&] { return save_outcome(file, "new\n"); });
  ASSERT_TRUE(outcome) << "the saving child failed";
  EXPECT_EQ(*outcome, "the file is read-only");
  EXPECT_EQ(read_file(file), "old\n");
  EXPECT_EQ(mode_of(file), 0444u);
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

// A rename would detach the file from its other hard link, and a closed folder takes no temporary,
// so both cases must write into the existing inode. The texts cover shrinking, growing and
// emptying the file.
TEST(WriteFileAtomically, AFileWithOtherNamesOrInAClosedFolderIsWrittenInPlace) {
  const struct {
    const char* name;
    bool hard_link;
    mode_t folder_mode;  // 0555: no new entries for the other user
    const char* old_text;
    const char* new_text;
  } cases[] = {
      {"hard link, shorter text", true, 0777, "old and longer text\n", "new\n"},
      {"hard link, longer text", true, 0777, "old\n", "new and longer text\n"},
      {"closed folder", false, 0555, "old and longer text\n", "new\n"},
      {"closed folder, empty text", false, 0555, "old\n", ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path file = dir / "src/main.rs";
    write_file(file, c.old_text);
    ::chmod(file.c_str(), 0666);
    if (c.hard_link) fs::create_hard_link(file, dir / "main.rs");
    // The child needs search permission on the outer folder to reach src at all.
    open_folder_to_others(dir.path(), 0755);
    open_folder_to_others(dir / "src", c.folder_mode);
    // Taken before the save: a replacement by rename would show a different inode afterwards.
    const ino_t inode = stat_of(file).st_ino;

    const auto outcome = as_other_user([&] { return save_outcome(file, c.new_text); });
    ASSERT_TRUE(outcome) << c.name << ": the saving child failed";
    EXPECT_EQ(*outcome, "saved") << c.name;
    EXPECT_EQ(read_file(file), c.new_text) << c.name;
    EXPECT_EQ(stat_of(file).st_ino, inode) << c.name;
    EXPECT_EQ(mode_of(file), 0666u) << c.name;
    if (c.hard_link) {
      EXPECT_EQ(read_file(dir / "main.rs"), c.new_text) << c.name;
    }
    // The second hard link lies in the outer folder, so src holds one entry in every case.
    EXPECT_EQ(entries_in(dir / "src"), 1u) << c.name;
  }
}

TEST(WriteFileAtomically, AnInPlaceWriteCutShortPutsTheOldTextBack) {
  TempDir dir;
  const fs::path file = dir / "src/main.rs";
  write_file(file, "the old text\n");
  ::chmod(file.c_str(), 0666);
  open_folder_to_others(dir.path(), 0755);
  open_folder_to_others(dir / "src", 0555);
  const auto outcome = as_other_user([&] {
    // The largest file the child may write: the write stops part way, as on
    // a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
    // The save asks for 65536 bytes but the file may grow to 4096. With SIGXFSZ ignored, the write
    // past that point fails with EFBIG instead of killing the child. The old text is 13 bytes, so
    // putting it back fits the limit, and the limit ends with the child.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return save_outcome(file, std::string(64 * 1024, 'x'));
  });
  ASSERT_TRUE(outcome) << "the saving child failed";
  EXPECT_EQ(*outcome, "File too large");
  EXPECT_EQ(read_file(file), "the old text\n");
}

TEST(WriteFileAtomically, ReplacingKeepsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  TempDir dir;
  const fs::path file = dir / "main.rs";
  write_file(file, "old");
  // The ids differ from root's, so a replacement file created by this process would start with
  // owner 0 and must be given these explicitly.
  ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
  ::chmod(file.c_str(), 04750);  // a change of owner would clear the set-user-id bit
  ASSERT_TRUE(write_file_atomically(file, "new").ok());
  const struct stat st = stat_of(file);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(st.st_mode & 07777, 04750u);
  EXPECT_EQ(read_file(file), "new");
}

#if defined(__linux__)
// An access ACL in the kernel's format: the owner, user 4321 and the mask
// may read and write, the group and others read.
std::string access_acl_granting_user_4321() {
  std::string blob;
  // Appends the lowest byte first, as the format requires on any host: 4321 is 0x10e1, so four
  // bytes give e1 10 00 00.
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) blob.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  put(2, 4);  // version
  // Each entry takes 2 + 2 + 4 = 8 bytes, so the blob is 4 + 5 * 8 = 44 bytes. Permissions add 4
  // for read and 2 for write; entries that name no particular user carry 0xffffffff as id.
  const struct {
    std::uint16_t tag, perm;
    std::uint32_t id;
  } entries[] = {{0x01, 6, 0xffffffff}, {0x02, 6, 4321}, {0x04, 4, 0xffffffff}, {0x10, 6, 0xffffffff},
                 {0x20, 4, 0xffffffff}};
  for (const auto& e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return blob;
}

// None when the attribute is missing or longer than the buffer. The length is passed on explicitly
// because an ACL value contains zero bytes.
std::optional<std::string> attribute_of(const fs::path& p, const char* name) {
  char value[1024];
  const ssize_t n = ::getxattr(p.c_str(), name, value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(n));
}

TEST(WriteFileAtomically, ReplacingKeepsExtendedAttributesAndAcls) {
  const std::pair<const char*, std::string> cases[] = {
      {"user.oakbench", "blue"},
      {"system.posix_acl_access", access_acl_granting_user_4321()},
  };
  // Counts the cases that really ran, so a file system that supports neither attribute gives a
  // skip and not an empty pass.
  int checked = 0;
  for (const auto& [name, value] : cases) {
    TempDir dir;
    const fs::path file = dir / "main.rs";
    write_file(file, "old");
    if (::setxattr(file.c_str(), name, value.data(), value.size(), 0) != 0) {
      ASSERT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << name << ": " << std::strerror(errno);
      continue;  // the temporary folder's file system does not keep these
    }
    // Read after the attribute is set, because an access ACL rewrites the mode: the group bits
    // then show the mask, giving 0664 here.
    const mode_t mode = mode_of(file);
    ASSERT_TRUE(write_file_atomically(file, "new").ok()) << name;
    EXPECT_EQ(attribute_of(file, name), value) << name;
    EXPECT_EQ(mode_of(file), mode) << name;
    EXPECT_EQ(read_file(file), "new") << name;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";
}
#endif

TEST(WriteFileAtomically, ASaveRemovesTheTemporariesThatKilledSavesLeftInItsFolder) {
  const struct {
    const char* name;
    bool held;  // locked by a save still running
    // A file survives for one of two reasons: its lock is held, or its name misses the pattern.
    bool kept;
  } entries[] = {
      {".main.rs.oakbench-0123abcd", false, false},
      {".lib.rs.oakbench-456789ef", false, false},  // another file's, in the same folder
      {".main.rs.oakbench-89abcdef", true, true},
      {".lib.rs.oakbench-fedcba98", true, true},
      {".main.rs.oakbench-0123abcz", false, true},   // not the pattern
      {".main.rs.oakbench-0123abcd0", false, true},  // nor this
      {"main.rs.oakbench-0123abcd", false, true},
  };
  TempDir dir;
  write_file(dir / "main.rs", "old");
  std::vector<int> held;
  for (const auto& e : entries) {
    write_file(dir / e.name, "left over");
    if (!e.held) continue;
    // A lock of its own open file, as another process's save would hold.
    const int fd = ::open((dir / e.name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // The descriptors stay open until the save is over, since closing one would release its lock
    // and make the file look abandoned.
    held.push_back(fd);
  }
  ASSERT_TRUE(write_file_atomically(dir / "main.rs", "new").ok());
  for (const int fd : held) ::close(fd);
  for (const auto& e : entries) EXPECT_EQ(fs::exists(dir / e.name), e.kept) << e.name;
  EXPECT_EQ(read_file(dir / "main.rs"), "new");
}

// A match needs a leading dot, a non-empty target name, ".oakbench-" and exactly eight lowercase
// hex digits. In "..env.oakbench-ffffffff" the target name is ".env", itself starting with a dot.
TEST(IsSaveTemporary, MatchesOnlyTheTemporaryNamePattern) {
  const std::pair<const char*, bool> cases[] = {
      {".main.rs.oakbench-0123abcd", true},
      {"..env.oakbench-ffffffff", true},
      {".x.oakbench-00000000", true},
      {".oakbench-0123abcd", false},         // no target name
      {"main.rs.oakbench-0123abcd", false},  // no leading dot
      {".main.rs.oakbench-0123ABCD", false},
      {".main.rs.oakbench-0123abc", false},
      {".main.rs.oakbench-0123abcde", false},
      {".main.rs.oakbench_0123abcd", false},
      {".main.rs", false},
      {"", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_save_temporary(name), expected) << name;
}

}  // namespace
}  // namespace oak

namespace oak {
namespace {

// The staged copy holds the new text of what may be a private file before it
// takes the target's mode: until then nobody else may read it.
TEST(SaveTemporary, IsCreatedForItsOwnerAloneWhateverTheUmask) {
  TempDir dir;
  // With no bits masked out, the 0600 seen below must come from the creating code and not from the
  // umask.
  ScopedUmask mask(0);
  std::string temp;
  const int fd = save_detail::create_save_temporary(dir / "main.rs", temp);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_EQ(mode_of(temp), 0600u);
  ::close(fd);
}

// The temporary starts at 0600, so the two results need different steps: the existing file's 0600
// is carried over, while the new file is widened to 0666, which a umask of 0 leaves whole.
TEST(WriteFileAtomically, APrivateFileStaysPrivateAndANewOneStillGetsTheUmasksMode) {
  TempDir dir;
  ScopedUmask mask(0);
  write_file(dir / "private.rs", "old");
  ::chmod((dir / "private.rs").c_str(), 0600);
  ASSERT_TRUE(write_file_atomically(dir / "private.rs", "new").ok());
  ASSERT_TRUE(write_file_atomically(dir / "fresh.rs", "new").ok());
  EXPECT_EQ(mode_of(dir / "private.rs"), 0600u);
  EXPECT_EQ(mode_of(dir / "fresh.rs"), 0666u);
}

// A file whose size the system reports as 0 yet holds more (as /proc's do)
// is still read no further than one byte past the limit.
TEST(ReadRegularFile, StopsOneBytePastTheLimitWhateverTheReportedSize) {
  const auto read = read_regular_file("/proc/self/status", 16);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_TRUE(read->more);
  // The limit of 16 plus the one extra byte that proves there is more; that byte stays in the
  // result.
  EXPECT_EQ(read->bytes.size(), 17u);

  // A file of exactly the limit is complete, so `more` must be false and no byte is lost.
  TempDir dir;
  write_file(dir / "exact.rs", std::string(16, 'x'));
  const auto exact = read_regular_file(dir / "exact.rs", 16);
  ASSERT_TRUE(exact.ok());
  EXPECT_FALSE(exact->more);
  EXPECT_EQ(exact->bytes, std::string(16, 'x'));
}

TEST(CreatePrivateFolders, MakesEveryMissingFolderForItsOwnerAlone) {
  TempDir dir;
  // Under this umask an ordinary mkdir with 0777 would leave the folders open to all, and the loop
  // checks the intermediate folders as well as the last.
  ScopedUmask mask(0);
  ASSERT_TRUE(create_private_folders(dir / "state/oakbench/history").ok());
  for (const char* folder : {"state", "state/oakbench", "state/oakbench/history"})
    EXPECT_EQ(mode_of(dir / folder), 0700u) << folder;
  EXPECT_TRUE(create_private_folders(dir / "state/oakbench").ok()) << "an existing folder is fine";
  // A path that exists but is not a folder must be an error, unlike the existing folder above.
  write_file(dir / "file", "x");
  EXPECT_FALSE(create_private_folders(dir / "file").ok());
}

TEST(ResolvesOutside, FollowsEveryLinkOnTheWayIncludingADanglingLastOne) {
  TempDir dir;
  const fs::path project = dir / "project";
  write_file(project / "other/lib.rs", "");
  write_file(dir / "secret", "");
  fs::create_directories(project / "src");
  fs::create_directories(dir / "elsewhere");
  fs::create_symlink("../other/lib.rs", project / "src/inside.rs");
  fs::create_symlink(dir / "secret", project / "src/outside.rs");
  fs::create_symlink(dir / "nothing-yet", project / "src/dangling.rs");
  fs::create_directory_symlink(dir / "elsewhere", project / "linked");
  const struct {
    fs::path file;
    // Where the path ends up once links are followed, or none when that is still within the
    // project.
    std::optional<fs::path> lands;
  } cases[] = {
      {project / "src/main.rs", std::nullopt},
      {project / "src/inside.rs", std::nullopt},
      {project / "src/outside.rs", fs::canonical(dir / "secret")},
      {project / "src/dangling.rs", fs::canonical(dir.path()) / "nothing-yet"},
      {project / "linked/main.rs", fs::canonical(dir / "elsewhere") / "main.rs"},
      {project / "src/../../secret", fs::canonical(dir / "secret")},
  };
  for (const auto& c : cases) EXPECT_EQ(resolves_outside(c.file, project), c.lands) << c.file;
}

}  // namespace
}  // namespace oak
