// Saves that could hurt a file the user did not mean to touch ask first:
// through a link out of the project, over a read-only file, over an existing
// output.txt, and over a file another program wrote while rustfmt ran.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "support/fake_program.hpp"
#include "support/gui/harness.hpp"
#include "support/temp_dir.hpp"
#include "util/text.hpp"
#include "workspace/open_file.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::FakeProgram;
using testing::GuiHarness;
using testing::read_file;
using testing::sh_quote;
using testing::write_file;

fs::path make_dir(const fs::path& path) {
  fs::create_directories(path);
  return path;
}

class SaveQuestions : public ::testing::Test {
 protected:
  void SetUp() override {
    app.open_folders.set({project});
    h.frames(2);
  }

  // A tab of `file` as it is on disk, then edited to `text`.
  void open_and_edit(const fs::path& file, const std::string& text) {
    ASSERT_TRUE(workspace::open_file_in_tabs(app.documents.open_tabs, app.documents.active_tab, file, 1 << 20));
    app.documents.open_tabs[*app.documents.active_tab].text = text;
    h.frames(2);
  }

  void save() {
    h.press_native('S', true);
    h.frames(2);
  }

  void answer(const char* button) {
    h.click(button);
    h.frames(2);
  }

  testing::TempDir dir;
  fs::path bin = make_dir(dir / "bin");
  fs::path work = make_dir(dir / "work");
  fs::path project = make_dir(dir / "project");
  testing::ScopedPath path{{bin}};
  testing::ScopedCwd cwd{work};
  MyApp app;
  GuiHarness h{app};
};

TEST_F(SaveQuestions, ALinkToAFileOutsideTheProjectIsWrittenOnlyWhenTheUserSaysSo) {
  const fs::path outside = dir / "elsewhere/notes.txt";
  write_file(outside, "theirs\n");
  fs::create_symlink(outside, project / "notes.txt");
  open_and_edit(project / "notes.txt", "mine\n");
  const std::string question =
      path_display(project / "notes.txt") + " is a link to a file outside the project. Save anyway?";

  save();
  ASSERT_TRUE(h.exists(question));
  answer("Cancel");
  EXPECT_FALSE(h.exists(question));
  EXPECT_EQ(read_file(outside), "theirs\n");

  save();
  ASSERT_TRUE(h.exists(question));
  answer("Save anyway");
  EXPECT_EQ(read_file(outside), "mine\n");
  EXPECT_TRUE(fs::is_symlink(project / "notes.txt"));
}

// A link that stays in the project, and a file under no open folder, are the
// user's own business: saved at once, as before.
TEST_F(SaveQuestions, LinksInsideTheProjectAndFilesOutsideAnyFolderSaveWithoutAQuestion) {
  write_file(project / "real/lib.rs", "old\n");
  fs::create_symlink("real/lib.rs", project / "lib.rs");
  write_file(dir / "target.rs", "old\n");
  fs::create_symlink(dir / "target.rs", work / "loose.rs");
  const struct {
    fs::path opened, written;
  } cases[] = {{project / "lib.rs", project / "real/lib.rs"}, {work / "loose.rs", dir / "target.rs"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened);
    open_and_edit(c.opened, "new\n");
    save();
    EXPECT_FALSE(h.exists("Save anyway"));
    EXPECT_EQ(read_file(c.written), "new\n");
  }
}

// Root may write anything, so the missing write bit is the only warning the
// file gives; whoever runs this, the question comes first.
TEST_F(SaveQuestions, AFileWithoutWritePermissionAsksFirst) {
  const fs::path file = project / "locked.rs";
  write_file(file, "old\n");
  ::chmod(file.c_str(), 0444);
  open_and_edit(file, "new\n");
  const std::string question = path_display(file) + " is read-only (mode 0444). Save anyway?";

  save();
  ASSERT_TRUE(h.exists(question));
  answer("Cancel");
  EXPECT_EQ(read_file(file), "old\n");

  save();
  answer("Save anyway");
  if (::geteuid() == 0) {
    EXPECT_EQ(read_file(file), "new\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0444));
  } else {
    EXPECT_EQ(read_file(file), "old\n");
    EXPECT_EQ(app.status.get(), "❌ Failed to save " + path_display(file) + ": the file is read-only");
  }
}

TEST_F(SaveQuestions, AnExistingOutputTxtIsReplacedOnlyWhenTheUserSaysSo) {
  write_file(work / "output.txt", "kept notes\n");
  app.output.set("log\n");
  save_output_to_file(app);
  h.frames(2);
  ASSERT_TRUE(h.exists("output.txt exists. Replace it?"));
  answer("Cancel");
  EXPECT_EQ(read_file(work / "output.txt"), "kept notes\n");
  EXPECT_TRUE(app.documents.open_tabs.empty());

  save_output_to_file(app);
  h.frames(2);
  answer("Replace");
  EXPECT_EQ(read_file(work / "output.txt"), "log\n");
  ASSERT_EQ(app.documents.open_tabs.size(), 1u);
  EXPECT_EQ(app.status.get(), "✅ Output saved to output.txt");
}

TEST_F(SaveQuestions, OutputTxtIsNeverWrittenThroughALink) {
  write_file(dir / "elsewhere.txt", "theirs\n");
  fs::create_symlink(dir / "elsewhere.txt", work / "output.txt");
  app.output.set("log\n");
  save_output_to_file(app, /*replace=*/true);
  h.frames(2);
  EXPECT_EQ(read_file(dir / "elsewhere.txt"), "theirs\n");
  EXPECT_TRUE(fs::is_symlink(work / "output.txt"));
  EXPECT_EQ(app.status.get(), "❌ Not saved: output.txt is a link, and the output is never written through one");
  EXPECT_TRUE(app.documents.open_tabs.empty());
}

// rustfmt takes a while; a program that writes the file meanwhile must not
// lose its write to a save that checked only before formatting.
TEST_F(SaveQuestions, AWriteWhileRustfmtRunsIsNoticedBeforeTheSaveWrites) {
  const fs::path main_rs = project / "src/main.rs";
  write_file(main_rs, "fn main() {}\n");
  FakeProgram(bin, "rustfmt",
              "printf '// another program\\n' > " + sh_quote(main_rs.string()) + "; /bin/cat " +
                  sh_quote((bin / ".rustfmt.stdin").string()));
  open_and_edit(main_rs, "fn main() { mine(); }\n");

  save();
  EXPECT_TRUE(h.exists("Overwrite it with the text of the tab?"));
  EXPECT_EQ(read_file(main_rs), "// another program\n");
  EXPECT_TRUE(app.documents.open_tabs[0].dirty());
}

}  // namespace
}  // namespace oak
