/*
 * Checks the steps around a cargo run: finding the nearest manifest, writing one for a bare
 * src/main.rs, choosing cargo's arguments from the manifest's text, wording the result, and
 * showing output while it arrives. Most tests are tables of inputs and expected answers, and those
 * that need files work in a temporary folder. The live log tests set the publishing interval to
 * zero or to an hour, so that timing can't change what they see.
 */
#include "build/manifest_search.hpp"

#include <gtest/gtest.h>

#include "build/cargo_texts.hpp"
#include "build/live_log.hpp"
#include "support/temp_dir.hpp"

namespace oak::build {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(ManifestSearchTest, ParentFollowsComponents) {
  struct Case {
    fs::path path;
    std::optional<fs::path> parent;
  };
  // This differs from std::filesystem's parent_path(), which gives "a/b" for "a/b/" and returns
  // "/" for "/", so that a climb would never end. The parent of "a" is the empty path, the working
  // directory, and not nullopt.
  const std::vector<Case> cases = {
      {"", std::nullopt}, {"/", std::nullopt},   {"a", fs::path()},
      {"a/b", "a"},       {"a/b/", "a"},        {"/a", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(parent_of(c.path), c.parent);
  }
}

TEST(ManifestSearchTest, FindsTheNearestManifestUpwards) {
  TempDir dir;
  const auto project = dir / "project";
  testing::write_file(project / "Cargo.toml", "[package]\n");
  testing::write_file(project / "src" / "main.rs", "fn main() {}\n");
  fs::create_directories(project / "sub" / "deeper");
  // The name only begins like the manifest's, so it must not be taken for one.
  fs::create_directories(dir / "Cargo.toml-less");
  fs::create_directories(dir / "odd" / "Cargo.toml");  // any kind of entry counts

  struct Case {
    const char* name;
    fs::path path;
    std::optional<fs::path> folder;
  };
  // From gone/gone-too/x the climb passes three missing entries before it reaches project/. The
  // last case relies on there being no Cargo.toml above the temporary folder.
  const std::vector<Case> cases = {
      {"folder with manifest", project, project},
      {"folder below one", project / "sub" / "deeper", project},
      {"file path", project / "src" / "main.rs", project},
      {"missing path", project / "sub" / "nothing-here.rs", project},
      {"missing folders", project / "gone" / "gone-too" / "x", project},
      {"folder named Cargo.toml", dir / "odd", dir / "odd"},
      {"no manifest above", dir / "Cargo.toml-less", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_manifest_folder(c.path), c.folder);
  }
}

TEST(ManifestSearchTest, EmptyPathMeansTheWorkingDirectory) {
  TempDir dir;
  testing::write_file(dir / "Cargo.toml", "[package]\n");
  testing::ScopedCwd cwd(dir.path());
  // An empty path is a folder that was found, the working directory; only nullopt means that there
  // is none. "src/main.rs" gets there through "src".
  EXPECT_EQ(find_manifest_folder(""), fs::path());
  EXPECT_EQ(find_manifest_folder("src/main.rs"), fs::path());
}

TEST(ManifestSearchTest, AutoManifestOnlyForSrcMainRs) {
  struct Case {
    fs::path path;
    std::optional<fs::path> folder;
  };
  // Whole components are compared, so xsrc/main.rs and src/xmain.rs don't match although their
  // text ends or begins alike. A trailing slash makes no difference.
  const std::vector<Case> cases = {
      {"/p/src/main.rs", "/p"}, {"/src/main.rs", "/"},          {"src/main.rs", fs::path()},
      {"p/src/main.rs/", "p"},  {"/p/xsrc/main.rs", std::nullopt}, {"/p/src/xmain.rs", std::nullopt},
      {"/p/src/lib.rs", std::nullopt}, {"main.rs", std::nullopt},  {"/p/src", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(auto_manifest_folder(c.path), c.folder);
  }
}

TEST(ManifestSearchTest, AutoManifestIsExactAndAnnounced) {
  TempDir dir;
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(write_auto_manifest(dir.path()));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::read_file(dir / "Cargo.toml"),
            "[package]\nname = \"auto_project\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[dependencies]\n");
  EXPECT_EQ(kAutoManifest.size(), 83u);
  EXPECT_EQ(printed, "✅ Wrote Cargo.toml to \"" + (dir / "Cargo.toml").string() + "\"\n");

  ::testing::internal::CaptureStdout();
  // The missing folder is not created for the manifest; the write fails and returns false.
  EXPECT_FALSE(write_auto_manifest(dir / "missing-folder"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "a failed write must not be announced";
}

TEST(ManifestSearchTest, ManifestTextIsEmptyWhenUnreadableOrNotUtf8) {
  TempDir dir;
  testing::write_file(dir / "good.toml", "embedded-hal = \"1\"\n");
  // One invalid byte empties the whole text, and for an empty text cargo_arguments chooses `run`.
  testing::write_file(dir / "bad.toml", "embedded-hal \xff\n");
  EXPECT_EQ(read_manifest_text(dir / "good.toml"), "embedded-hal = \"1\"\n");
  EXPECT_EQ(read_manifest_text(dir / "bad.toml"), "");
  EXPECT_EQ(read_manifest_text(dir / "absent.toml"), "");
}

TEST(CargoTextsTest, EmbeddedHalAnywhereMeansReleaseBuild) {
  const std::vector<std::string> build = {"build", "--release"};
  const std::vector<std::string> run = {"run"};
  struct Case {
    std::string manifest;
    std::vector<std::string> args;
  };
  // The search is for a plain piece of text and minds upper and lower case: embedded-hal-async
  // matches, Embedded-HAL does not.
  const std::vector<Case> cases = {
      {"[dependencies]\nembedded-hal = \"1.0\"\n", build},
      {"# embedded-hal comes later\n", build},
      {"embedded-hal-async = \"1\"\n", build},
      {"Embedded-HAL = \"1\"\n", run},
      {"[dependencies]\nserde = \"1\"\n", run},
      {"", run},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manifest);
    EXPECT_EQ(cargo_arguments(c.manifest), c.args);
  }
}

TEST(CargoTextsTest, ResultTextTellsSuccessFromFailure) {
  struct Case {
    Result<ProcessOutput> run;
    std::string text;
  };
  // The pair after the two texts is the exit status and the signal, so {101, 0} is a failed exit
  // and {0, 9} a kill. The separating newline is there even when a stream is empty.
  const std::vector<Case> cases = {
      {ProcessOutput{"hello\n", "   Compiling x\n", {0, 0}}, "✅ Output:\nhello\n\n   Compiling x\n"},
      {ProcessOutput{"", "error[E0425]\n", {101, 0}}, "❌ Output (exit status 101):\n\nerror[E0425]\n"},
      {ProcessOutput{"a\xff", "", {0, 9}}, "❌ Output (killed by signal 9 (SIGKILL)):\na\xEF\xBF\xBD\n"},
      {Error{"No such file or directory"}, "❌ Cargo run failed: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cargo_result_text(c.run), c.text);
  }
  EXPECT_EQ(no_manifest_text("/tmp/a \"b\""),
            "❌ Cargo run failed: ❌ No Cargo.toml found in path hierarchy starting from: \"/tmp/a \\\"b\\\"\"");
}

TEST(LiveLogTest, KeepsSequencesSplitBetweenPiecesWhole) {
  // The answer is how many bytes can be decoded now. E2 82 AC is one three-byte character, so
  // after "a\xE2\x82" only the 1 byte of "a" is ready, and with AC all 4 are.
  EXPECT_EQ(complete_utf8_prefix("ab"), 2u);
  EXPECT_EQ(complete_utf8_prefix("a\xE2\x82"), 1u);
  EXPECT_EQ(complete_utf8_prefix("a\xE2\x82\xAC"), 4u);
  EXPECT_EQ(complete_utf8_prefix("\xF0\x9F\x98"), 0u);
  EXPECT_EQ(complete_utf8_prefix("a\x80"), 2u);  // stray continuation: decoded as invalid

  LogCell output(std::string("head"));
  auto ctx = std::make_shared<GuiContext>();
  LiveLog live(output, ctx, 1 << 20, std::chrono::milliseconds(0));
  // The euro sign is cut in two with a piece of the other stream in between. Each stream must keep
  // its own unfinished bytes, or E2 82 would run into "warn"; the sign then appears after that
  // line, where its last byte arrived.
  live.add(OutputStream::Out, "price: \xE2\x82");
  live.add(OutputStream::Err, "warn\n");
  live.add(OutputStream::Out, "\xAC" "5\n");
  live.tick();
  EXPECT_EQ(output.get(), "head\nprice: warn\n€5\n");
  EXPECT_EQ(live.text(), output.get());
  EXPECT_TRUE(ctx->take_repaint_request());
}

TEST(LiveLogTest, ThrottledPiecesArePublishedOnTick) {
  LogCell output(std::string("head"));
  // With an hour between updates only the first piece and an explicit tick can publish. The null
  // context shows that a log can do without one to repaint.
  LiveLog live(output, nullptr, 1 << 20, std::chrono::hours(1));
  live.add(OutputStream::Out, "first\n");  // the first piece goes out at once
  live.add(OutputStream::Out, "second\n");
  EXPECT_EQ(output.get(), "head\nfirst\n");
  live.tick();
  EXPECT_EQ(output.get(), "head\nfirst\nsecond\n");
  live.end_with_line("⏹ Stopped.");
  EXPECT_EQ(output.get(), "head\nfirst\nsecond\n⏹ Stopped.");

  LogCell quiet(std::string("head"));
  LiveLog nothing(quiet, nullptr, 1 << 20);
  // Nothing was printed, so the line break after "head" has to come from end_with_line itself.
  nothing.end_with_line("⏹ Stopped.");
  EXPECT_EQ(quiet.get(), "head\n⏹ Stopped.");
}

}  // namespace
}  // namespace oak::build
