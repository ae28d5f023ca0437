/*
 * Tests what saving a Rust source does to the project around it. A save of src/main.rs writes the
 * text, creates a manifest chosen from the prompt and the source if there is none, and fills in
 * the board's template files without replacing differing or linked ones. The embedded templates
 * are first checked against fixed sizes and digests, so that later tests can compare written files
 * with asset(). Manifest choice, template recognition and status wording are tested as plain
 * functions; the fixture then runs whole saves in a temporary folder, keeping the result in
 * `written` and returning what was printed.
 */
#include "tooling/project_files.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "support/sha256.hpp"
#include "support/temp_dir.hpp"
#include "support/toml_text.hpp"
#include "util/assets.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using oak::testing::read_file;
using oak::testing::ScopedCwd;
using oak::testing::TempDir;
using oak::testing::write_file;

// A missing template is recorded as a failure but gives an empty string, so the calling loop goes
// on to check the rest.
std::string asset(std::string_view name) {
  const auto found = assets::find(std::string("templates/").append(name));
  EXPECT_TRUE(found.has_value()) << name;
  return found ? std::string(*found) : std::string();
}

// Lines as a reader counts them: a last line without a line feed counts too.
std::size_t line_count(std::string_view text) {
  const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // "a\nb" has one line feed and counts as two lines, "a\n" as one, and an empty text as none.
  return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The digest alone settles equality; size and line count help to tell what kind of change broke
// it, such as converted line ends.
struct TemplateFact {
  const char* name;
  std::size_t size;
  std::size_t lines;
  const char* sha256;
};

constexpr TemplateFact kTemplates[] = {
    {"Cargo.generated_project.toml", 88, 6, "c24079972f38597410b7e1d0f2518a0730c18bdb488d81a8b3235bfaacdf81f6"},
    // 1,569 bytes around the 10-byte placeholder.
    {"Cargo.blink.toml", 1579, 54, "58bb68da78bac6c9a25de4281f9ecd94d53f883cec9d06aee2fe4276c7564d4c"},
    {"README.md", 23, 1, "c4539911527ab2bc856bc7e3c5a7a279408c9e52ead349414f5daa2849b51169"},
    {"build.rs", 591, 19, "7b1444c8d11f46093cdd17f77706e78028f39ab857e6b1cfc4a865f1433cbeda"},
    {"cargo-config.toml", 170, 10, "f747e67110b23a4ff418a460e11bcf9996fba1027a98f6a88d5741902684142e"},
    {"calculate-memory.rhai", 953, 34, "0ea0e7b724338631636fcc9b7c1c38cad0d772df7fae251dd689de7f095d0f3d"},
    {"memory.x", 260, 11, "4a1daaae03d04edc98e059a730eeae9a7044cd607615f9090e741f45c54632e5"},
    {"cargo-generate.toml", 1524, 60, "828a86c80ac305236dabf48ba545214f0a09d0fb12934fbcd176b5cc9a060cce"},
    {"LICENSE-MIT", 1022, 23, "30fefc3a7d6a0041541858293bcbea2dde4caa4c0a5802f996a7f7e8c0085652"},
    {"LICENSE-APACHE", 10846, 201, "769f80b5bcb42ed0af4e4d2fd74e1ac9bf843cb80c5a29219d1ef3544428a6bb"},
};

// Files written beside every saved src/main.rs, with their templates.
const std::vector<std::pair<std::string, std::string>> kSupportFiles = {
    {"README.md", "README.md"},
    {"build.rs", "build.rs"},
    {".cargo/config.toml", "cargo-config.toml"},
    {"calculate-memory.rhai", "calculate-memory.rhai"},
    {"memory.x", "memory.x"},
    {"cargo-generate.toml", "cargo-generate.toml"},
    {"LICENSE-MIT", "LICENSE-MIT"},
    {"LICENSE-APACHE", "LICENSE-APACHE"},
};

// Ends right after the [dependencies] heading, so lines appended to it fall into that table.
constexpr char kHeader[] =
    "[package]\nname = \"generated_project\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[dependencies]\n";

TEST(ProjectTemplates, AreCompiledInByteExact) {
  for (const auto& fact : kTemplates) {
    const std::string bytes = asset(fact.name);
    EXPECT_EQ(bytes.size(), fact.size) << fact.name;
    EXPECT_EQ(line_count(bytes), fact.lines) << fact.name;
    EXPECT_EQ(oak::testing::sha256_hex(bytes), fact.sha256) << fact.name;
  }
}

TEST(ChooseManifest, DependencyLinesFollowTheTableOrder) {
  struct Case {
    const char* source;
    std::string expected;
  };
  // Matching is by plain substring: serde_json brings in serde, and "operand" brings in rand. The
  // word tokio alone is not enough; it takes "tokio::". Output order is fixed and does not follow
  // the source, as the reversed row shows.
  const Case cases[] = {
      {"use serde_json::Value;\nfn main() { let n: u8 = rand::random(); }",
       "serde = { version = \"1\", features = [\"derive\"] }\nrand = \"0.8\"\n"},
      {"// runs on tokio, but never names a path in it\nfn main() {}", ""},
      {"let operand = 3;", "rand = \"0.8\"\n"},
      {"rand reqwest chrono serde tokio::main",
       "tokio = { version = \"1\", features = [\"full\"] }\n"
       "serde = { version = \"1\", features = [\"derive\"] }\n"
       "chrono = \"0.4\"\n"
       "reqwest = { version = \"0.11\", features = [\"json\"] }\n"
       "rand = \"0.8\"\n"},
      {"use Serde; use RAND;", ""},  // the tests are case-sensitive
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dependency_lines(c.source), c.expected) << c.source;
    // This prompt does not ask for blinking, so the HAL path passed here must leave no trace in
    // the result.
    EXPECT_EQ(choose_manifest("print numbers", c.source, "/hal"), kHeader + c.expected) << c.source;
  }
}

TEST(ChooseManifest, BlinkPromptIgnoresCaseAndFillsInTheHalPath) {
  const fs::path hal = "/Users/tinker/corvane_riscv_hal/riscv_hal";  // 41 characters
  // Guards the arithmetic below, which depends on this length.
  ASSERT_EQ(hal.string().size(), 41u);
  for (const char* prompt : {"make the led blink", "Blink the LED", "BLINKING LIGHTS"}) {
    const std::string manifest = choose_manifest(prompt, "use serde;", hal);
    // The template has 1,569 bytes besides its placeholder, and the 41-character path makes 1,610.
    EXPECT_EQ(manifest.size(), 1610u) << prompt;
    // Checks the whole line, indentation and closing brace included, so the path must land exactly
    // where the placeholder stood.
    EXPECT_NE(manifest.find("            riscv-hal = { path = \"" + hal.string() + "\"}\n"), std::string::npos);
    EXPECT_EQ(manifest.find("serde"), std::string::npos) << "the blink manifest takes no extra lines";
  }
  // The word must be unbroken; otherwise the general manifest is used and the path is ignored.
  EXPECT_EQ(choose_manifest("bl ink", "", hal), kHeader);
}

// A null table gives an empty list, so a table absent from the document shows up as a mismatch
// instead of a crash.
std::vector<std::string> keys_of(const toml::table* table) {
  std::vector<std::string> keys;
  if (table)
    for (const auto& [key, value] : *table) keys.emplace_back(key.str());
  return keys;
}

TEST(ChooseManifest, HalPathIsOneTomlStringWhateverItHolds) {
  // Each path would break a simple paste into quotes. The one ending in a backslash would escape
  // the closing quote, the fourth closes the string and opens a table of its own, and the last has
  // control characters that TOML accepts only in escaped form.
  const char* const paths[] = {
      "/opt/corvane hal/riscv_hal",
      "/opt/the \"hal\"",
      "C:\\hal\\riscv_hal\\",
      "/opt/hal\"}\n[patch.crates-io]\nriscv = { path = \"/evil\" }\n#",
      "/opt/h\tal\x01\x7F\r",
  };
  // A harmless path gives the structure that every other manifest must match key for key.
  const auto reference = oak::testing::parse_toml(choose_manifest("blink", "", "/opt/hal"));
  ASSERT_TRUE(reference.ok()) << reference.error().message;
  for (const char* path : paths) {
    const std::string manifest = choose_manifest("blink", "", path);
    const auto parsed = oak::testing::parse_toml(manifest);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message << "\n" << manifest;
    const toml::table& doc = *parsed;
    // The fallback text makes an absent path fail as a readable mismatch.
    EXPECT_EQ(doc["dependencies"]["riscv-hal"]["path"].value_or(std::string("<none>")), path);
    // Nothing of the path became a key or a table of its own.
    EXPECT_EQ(keys_of(&doc), keys_of(&*reference)) << path;
    EXPECT_EQ(keys_of(doc["dependencies"].as_table()), keys_of((*reference)["dependencies"].as_table())) << path;
    EXPECT_EQ(keys_of(doc["dependencies"]["riscv-hal"].as_table()), std::vector<std::string>{"path"}) << path;
  }
}

class RegenerateProjectFiles : public ::testing::Test {
 protected:
  // Saves `text` as P/src/main.rs and returns what went to standard output.
  std::string save(const std::string& text, const fs::path& source) {
    ::testing::internal::CaptureStdout();
    // Overwrites the result of the previous save, so a test that saves twice sees only the second
    // one here.
    written = tooling::regenerate_project_files(text, source, prompt, hal_path, output);
    return ::testing::internal::GetCapturedStdout();
  }

  void expect_support_files(const fs::path& root) {
    for (const auto& [target, name] : kSupportFiles) {
      // Fatal, since reading a file that is not there would only add a confusing second failure.
      ASSERT_TRUE(fs::is_regular_file(root / target)) << target;
      EXPECT_EQ(read_file(root / target), asset(name)) << target;
    }
  }

  // The order matters: project is built from dir, and main_rs from project.
  TempDir dir;
  fs::path project = dir / "P";
  fs::path main_rs = project / "src" / "main.rs";
  // Left empty unless a test sets it, which selects the general manifest.
  std::string prompt;
  fs::path hal_path;
  LogCell output;
  tooling::ProjectFilesWritten written;

  // Makes the source folder but not main.rs, so a test that needs an earlier version writes it
  // first.
  void SetUp() override { fs::create_directories(project / "src"); }
};

TEST_F(RegenerateProjectFiles, FirstSaveWritesEveryFileAndPointsTheBuildThere) {
  // Old content shows that the save replaces the text and does not merely create the file.
  write_file(main_rs, "old");
  prompt = "sum two numbers";
  const std::string source = "use serde::Serialize;\nfn main() {}\n";

  const std::string printed = save(source, main_rs);

  EXPECT_EQ(read_file(main_rs), source);
  EXPECT_EQ(read_file(project / "Cargo.toml"),
            std::string(kHeader) + "serde = { version = \"1\", features = [\"derive\"] }\n");
  EXPECT_EQ(printed, "✅ Wrote Cargo.toml to \"" + (project / "Cargo.toml").string() + "\"\n");
  expect_support_files(project);
  EXPECT_EQ(written.root, project) << "the next build runs there";
  EXPECT_EQ(written.new_manifest, project / "Cargo.toml");
}

TEST_F(RegenerateProjectFiles, SecondSaveKeepsTheUsersFilesAndRestoresMissingOnes) {
  (void)save("fn main() {}\n", main_rs);
  write_file(project / "Cargo.toml", "# edited by hand\n");
  write_file(project / "memory.x", "edited");
  fs::remove(project / "LICENSE-MIT");
  // Taken between the two saves. A file replaced by a newly made one would normally have another
  // inode number, a change that comparing contents cannot show.
  const ino_t build_rs_inode = [&] {
    struct stat st {};
    ::stat((project / "build.rs").c_str(), &st);
    return st.st_ino;
  }();

  // The new source mentions rand, yet the manifest is not extended: dependencies are chosen only
  // when the manifest is created.
  const std::string printed = save("use rand;\n", main_rs);

  // The edited manifest gets no warning, unlike the edited memory.x: once it exists, it belongs to
  // the user.
  EXPECT_EQ(printed, "⚠️ Left memory.x alone: it is not the board's template\n");
  // The log still holds the first save's lines, so only its end is compared.
  EXPECT_TRUE(output.get().ends_with(printed)) << output.get();
  EXPECT_EQ(read_file(project / "Cargo.toml"), "# edited by hand\n");
  EXPECT_EQ(read_file(project / "memory.x"), "edited");
  EXPECT_EQ(read_file(project / "LICENSE-MIT"), asset("LICENSE-MIT"));
  // Files that already matched their template appear in neither list.
  EXPECT_EQ(written.written, std::vector<std::string>{"LICENSE-MIT"});
  EXPECT_EQ(written.left_alone, std::vector<std::string>{"memory.x"});
  // A file that already holds its template is not written again.
  struct stat st {};
  ASSERT_EQ(::stat((project / "build.rs").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, build_rs_inode);
}

TEST_F(RegenerateProjectFiles, AHostProjectKeepsItsOwnFilesByteForByte) {
  // A project of the user's, with its own manifest, readme, build script
  // and target configuration.
  const std::map<std::string, std::string> own = {
      {"Cargo.toml", "[package]\nname = \"host\"\nversion = \"0.1.0\"\nedition = \"2021\"\n"},
      {"README.md", "# host\n\nMy own notes.\n"},
      {"build.rs", "fn main() {}\n"},
      {".cargo/config.toml", "[build]\njobs = 2\n"},
      // The template's text with one byte more is not the template.
      {"LICENSE-MIT", asset("LICENSE-MIT") + "\n"},
  };
  // Written before the save, so the save meets a project that already has its own files.
  for (const auto& [name, text] : own) write_file(project / name, text);

  const std::string printed = save("fn main() {}\n", main_rs);

  for (const auto& [name, text] : own) EXPECT_EQ(read_file(project / name), text) << name;
  // The lines follow the order of kSupportFiles, and Cargo.toml is not among them although it was
  // kept.
  EXPECT_EQ(printed,
            "⚠️ Left README.md alone: it is not the board's template\n"
            "⚠️ Left build.rs alone: it is not the board's template\n"
            "⚠️ Left .cargo/config.toml alone: it is not the board's template\n"
            "⚠️ Left LICENSE-MIT alone: it is not the board's template\n");
  EXPECT_EQ(written.left_alone, (std::vector<std::string>{"README.md", "build.rs", ".cargo/config.toml", "LICENSE-MIT"}));
  // Four written and four left alone account for all eight support files.
  EXPECT_EQ(written.written, (std::vector<std::string>{"calculate-memory.rhai", "memory.x", "cargo-generate.toml",
                                                       "LICENSE-APACHE"}));
  EXPECT_EQ(tooling::saved_status(main_rs, written),
            "⚠️ Saved " + main_rs.string() +
                ", wrote 4 of the board's files and left README.md, build.rs, .cargo/config.toml, LICENSE-MIT "
                "alone (see the output log)");
}

TEST(BoardTemplate, IsRecognisedOnlyByItsExactBytesAtItsOwnPlace) {
  struct Case {
    const char* target;
    std::string bytes;
    bool recognised;
  };
  const std::string readme = asset("README.md");
  const std::string config = asset("cargo-config.toml");
  // Both the place and the bytes must match. One byte more or less, an empty file, or a template
  // under another name counts as the user's own file.
  const Case cases[] = {
      {"README.md", readme, true},
      {".cargo/config.toml", config, true},
      {"LICENSE-APACHE", asset("LICENSE-APACHE"), true},
      {"README.md", readme + "\n", false},
      {"README.md", readme.substr(1), false},
      {"README.md", "", false},
      {".cargo/config.toml", [&] {  // the same text with CR LF line ends
         std::string crlf;
         for (char c : config) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return crlf;
       }(), false},
      {"memory.x", readme, false},       // a template at another file's place
      {"Cargo.toml", asset("Cargo.generated_project.toml"), false},  // the manifest has rules of its own
      {"src/main.rs", readme, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tooling::is_board_template(c.target, c.bytes), c.recognised) << c.target << " " << c.bytes.size();
}

TEST(SavedStatus, SaysPlainlyWhatBecameOfTheBoardsFiles) {
  struct Case {
    std::vector<std::string> written;
    std::vector<std::string> left_alone;
    std::string status;
  };
  // Anything left alone turns the mark into a warning, even when other files were written. Written
  // files are only counted, while those left alone are named.
  const Case cases[] = {
      {{}, {}, "✅ Saved P/src/main.rs"},
      {{"Cargo.toml", "README.md"}, {}, "✅ Saved P/src/main.rs and wrote 2 of the board's files"},
      {{}, {"README.md"}, "⚠️ Saved P/src/main.rs and left README.md alone (see the output log)"},
      {{"memory.x"}, {"README.md", "build.rs"},
       "⚠️ Saved P/src/main.rs, wrote 1 of the board's files and left README.md, build.rs alone (see the output log)"},
  };
  for (const auto& c : cases) {
    tooling::ProjectFilesWritten files;
    files.written = c.written;
    files.left_alone = c.left_alone;
    EXPECT_EQ(tooling::saved_status("P/src/main.rs", files), c.status);
  }
}

TEST_F(RegenerateProjectFiles, BlinkPromptWritesTheBlinkManifest) {
  prompt = "Blink an LED on pin 22";
  hal_path = "/opt/hal";
  (void)save("fn main() {}\n", main_rs);
  std::string expected = asset("Cargo.blink.toml");
  // Ten is the length of the placeholder, so the template's 1,579 bytes become 1,577 with this
  // 8-character path.
  expected.replace(expected.find("{hal_path}"), 10, "/opt/hal");
  EXPECT_EQ(read_file(project / "Cargo.toml"), expected);
}

// A manifest that was there before must be reported as not new, so that a caller does not treat an
// open copy of it as freshly written.
TEST_F(RegenerateProjectFiles, AnExistingManifestIsLeftAsItIsAndNotNew) {
  write_file(project / "Cargo.toml", "[package]\n");

  (void)save("fn main() {}\n", main_rs);

  EXPECT_EQ(written.new_manifest, std::nullopt) << "a tab of it may hold unsaved edits";
  EXPECT_EQ(read_file(project / "Cargo.toml"), "[package]\n");
  EXPECT_EQ(written.root, project);
}

TEST_F(RegenerateProjectFiles, RelativeSourcePathWritesIntoTheWorkingDirectory) {
  ScopedCwd cwd(dir.path());
  // The source lies directly under the working directory, so the project root has no name in the
  // relative path.
  write_file(dir / "src" / "main.rs", "");

  const std::string printed = save("fn main() {}\n", "src/main.rs");

  EXPECT_EQ(printed, "✅ Wrote Cargo.toml to \"Cargo.toml\"\n");
  EXPECT_EQ(read_file(dir / "Cargo.toml"), kHeader);
  expect_support_files(dir.path());
  // An empty path that is present means the working directory; it is not the same as no value,
  // which OtherFilesGetTheirTextOnly expects for a file that belongs to no project.
  EXPECT_EQ(written.root, fs::path());
  EXPECT_EQ(written.new_manifest, fs::path("Cargo.toml"));
}

TEST_F(RegenerateProjectFiles, OtherFilesGetTheirTextOnly) {
  // The first path ends in "src/main.rs" as text but not as whole folder names; the second has the
  // right folder and the wrong file name.
  for (const char* rel : {"mysrc/main.rs", "src/lib.rs"}) {
    const fs::path source = project / rel;
    write_file(source, "old");

    // Nothing printed means neither a manifest was announced nor a file reported as left alone.
    EXPECT_EQ(save("new text", source), "") << rel;

    EXPECT_EQ(read_file(source), "new text") << rel;
    EXPECT_FALSE(fs::exists(project / "Cargo.toml")) << rel;
    EXPECT_FALSE(fs::exists(project / "README.md")) << rel;
    EXPECT_FALSE(fs::exists(project / ".cargo")) << rel;
    EXPECT_EQ(written.root, std::nullopt) << rel;
    EXPECT_EQ(written.new_manifest, std::nullopt) << rel;
  }
}

TEST_F(RegenerateProjectFiles, FailuresAreSilentAndTheNextStepsStillRun) {
  // .cargo is a file, so the config cannot be written; a folder sits where
  // the manifest goes, so nothing may be written there either.
  write_file(project / ".cargo", "not a folder");
  // A folder in the manifest's place counts as neither a manifest to keep nor a free spot to write
  // to.
  fs::create_directories(project / "Cargo.toml");

  EXPECT_EQ(save("fn main() {}\n", main_rs), "");

  EXPECT_TRUE(fs::is_directory(project / "Cargo.toml"));
  EXPECT_EQ(written.new_manifest, std::nullopt);
  EXPECT_EQ(read_file(project / ".cargo"), "not a folder");
  // This is the last entry of kSupportFiles, so finding it shows that the earlier failures did not
  // end the run.
  EXPECT_EQ(read_file(project / "LICENSE-APACHE"), asset("LICENSE-APACHE"));
  EXPECT_EQ(written.root, project);
}

TEST_F(RegenerateProjectFiles, UnwritableManifestIsNotAnnounced) {
  // Never created, so neither the source nor the manifest has a folder to go into.
  const fs::path gone = dir / "gone";

  EXPECT_EQ(save("fn main() {}\n", gone / "src" / "main.rs"), "");

  // The manifest is tried before the support files, while the folder is still absent. The check
  // below uses memory.x because it comes after .cargo/config.toml in that order; README.md and
  // build.rs come before it.
  EXPECT_FALSE(fs::exists(gone / "Cargo.toml"));
  EXPECT_EQ(written.new_manifest, std::nullopt);
  // Creating .cargo makes the folder, so the later files still land.
  EXPECT_EQ(read_file(gone / "memory.x"), asset("memory.x"));
  EXPECT_EQ(written.root, gone);
}

TEST_F(RegenerateProjectFiles, DanglingManifestLinkIsNotFollowed) {
  // The link's target does not exist, so a check that follows links would report no manifest, and
  // writing through the link would create elsewhere.toml outside the project.
  fs::create_symlink(dir / "elsewhere.toml", project / "Cargo.toml");

  EXPECT_EQ(save("fn main() {}\n", main_rs), "⚠️ Left Cargo.toml alone: it is a symbolic link\n");

  EXPECT_FALSE(fs::exists(dir / "elsewhere.toml"));
}

TEST_F(RegenerateProjectFiles, LinkedFilesAreLeftAloneAndNamedInTheLog) {
  // Links out of the project: to a file, to nothing, and a linked folder.
  const fs::path outside = dir / "outside";
  write_file(outside / "README.md", "someone else's readme\n");
  write_file(outside / "cargo/config.toml", "someone else's config\n");
  fs::create_symlink(outside / "README.md", project / "README.md");
  // Its target is absent, so following this link would create a new file outside the project.
  fs::create_symlink(outside / "LICENSE-MIT", project / "LICENSE-MIT");
  // Here the link is the parent folder and config.toml itself is an ordinary file, so looking at
  // the file alone would miss it.
  fs::create_directory_symlink(outside / "cargo", project / ".cargo");
  // Points to a file that exists, unlike the dangling link in the test before, and must be refused
  // with the same words.
  fs::create_symlink(outside / "README.md", project / "Cargo.toml");

  const std::string printed = save("fn main() {}\n", main_rs);

  EXPECT_EQ(printed,
            "⚠️ Left Cargo.toml alone: it is a symbolic link\n"
            "⚠️ Left README.md alone: it is a symbolic link\n"
            "⚠️ Left .cargo/config.toml alone: .cargo is a symbolic link\n"
            "⚠️ Left LICENSE-MIT alone: it is a symbolic link\n");
  // Standard output is out of a desktop user's sight; the output panel is not.
  EXPECT_TRUE(output.get().ends_with(printed)) << output.get();
  EXPECT_EQ(read_file(outside / "README.md"), "someone else's readme\n");
  EXPECT_EQ(read_file(outside / "cargo/config.toml"), "someone else's config\n");
  EXPECT_FALSE(fs::exists(outside / "LICENSE-MIT"));
  // Only README.md and the cargo folder may be there; a third entry would mean that something was
  // written through a link.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 2);
  for (const char* link : {"README.md", "LICENSE-MIT", ".cargo", "Cargo.toml"})
    EXPECT_TRUE(fs::is_symlink(project / link)) << link;
  // The files that are not links are written as always.
  for (const auto& [target, name] : kSupportFiles) {
    // The .cargo entry needs its own test: is_symlink looks at the last part of a path, and
    // config.toml is a regular file reached through a linked folder.
    if (fs::is_symlink(project / target) || target.starts_with(".cargo/")) continue;
    EXPECT_EQ(read_file(project / target), asset(name)) << target;
  }
}

}  // namespace
}  // namespace oak
