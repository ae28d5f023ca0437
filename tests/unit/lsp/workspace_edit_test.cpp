/*
 * Tests how a server's answers that name files and ranges are parsed and used: renames that change
 * several files, and locations shown as reference rows. An edit is parsed into edits per file,
 * then all files are checked before the first is changed; files open in a tab change in their
 * EditorModel, the others on disk. The tests look at both the disk and the open buffer to see that
 * nothing, or only what is reported, was changed. References are read into locations, then sorted,
 * freed of duplicates and given their line as a preview.
 */
#include "lsp/workspace_edit.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <string>

#include "editor/editor_model.hpp"
#include "lsp/locations.hpp"
#include "support/temp_dir.hpp"
#include "util/file_io.hpp"

namespace oak::lsp {
namespace {

using nlohmann::json;
using oak::testing::read_file;
using oak::testing::TempDir;
using oak::testing::write_file;

std::string uri(const std::filesystem::path& p) { return "file://" + p.string(); }

json edit_of(const std::string&, unsigned line, unsigned from, unsigned to, const std::string& text) {
  return {{"range", {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}}},
          {"newText", text}};
}

TEST(WorkspaceEdit, ParsesBothShapesAndRefusesFileOperations) {
  const json changes = {{"changes", {{"file:///a.c", json::array({edit_of("", 0, 0, 1, "x")})},
                                     {"file:///b.c", json::array({edit_of("", 1, 0, 0, "y"), edit_of("", 2, 0, 0, "z")})}}}};
  // The JsonDocument is gone at the end of the statement, so the result must hold its own strings.
  // JSON objects are kept sorted by key, which puts /a.c at index 0 and /b.c at index 1.
  auto parsed = parse_workspace_edit(JsonDocument::from(changes).root());
  ASSERT_TRUE(parsed.ok());
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[1].path, "/b.c");
  EXPECT_EQ((*parsed)[1].edits.size(), 2u);

  const json docs = {{"documentChanges", json::array({{{"textDocument", {{"uri", "file:///a.c"}, {"version", 3}}},
                                                        {"edits", json::array({edit_of("", 0, 0, 1, "x")})}}})}};
  ASSERT_TRUE(parse_workspace_edit(JsonDocument::from(docs).root()).ok());
  EXPECT_EQ(parse_workspace_edit(JsonDocument::from(docs).root())->front().edits.front().new_text, "x");

  // One operation that creates a file refuses the whole edit, as do a URI that is no file and an
  // edit without a range.
  const json create = {{"documentChanges", json::array({{{"kind", "create"}, {"uri", "file:///n.c"}}})}};
  EXPECT_FALSE(parse_workspace_edit(JsonDocument::from(create).root()).ok());
  EXPECT_FALSE(parse_workspace_edit(JsonDocument::from({{"changes", {{"untitled:1", json::array()}}}}).root()).ok());
  EXPECT_FALSE(parse_workspace_edit(JsonDocument::from({{"changes", {{"file:///a.c", json::array({{{"newText", "x"}}})}}}}).root()).ok());
}

class ApplyWorkspaceEdit : public ::testing::Test {
 protected:
  // open.c exists twice, on disk and in open_text, so the tests can tell which of the two was
  // changed.
  void SetUp() override {
    write_file(dir / "main.c", "int helper(void);\nint main(void) { return helper(); }\n");
    write_file(dir / "helper.c", "int helper(void) { return 4; }\n");
    write_file(dir / "open.c", "int x = helper();\n");
    open_text = read_file(dir / "open.c");
    open_model.bind(open_text);
  }
  // In main.c, "int main(void) { " is 17 characters and "return " 7, so the call's name spans 24
  // to 30. The later line is listed first, so the edits also need sorting.
  json rename_edit() const {
    return {{"changes",
             {{uri(dir / "main.c"), json::array({edit_of("", 1, 24, 30, "assist"), edit_of("", 0, 4, 10, "assist")})},
              {uri(dir / "helper.c"), json::array({edit_of("", 0, 4, 10, "assist")})},
              {uri(dir / "open.c"), json::array({edit_of("", 0, 8, 14, "assist")})}}}};
  }
  // A parse error is passed on as it is. The lookup gives the model for open.c and null for the
  // others, which marks them as closed.
  Result<WorkspaceEditOutcome> apply(const json& edit) {
    auto files = parse_workspace_edit(JsonDocument::from(edit).root());
    if (!files) return files.error();
    return apply_workspace_edit(
        *files,
        [&](const std::filesystem::path& p) { return p == dir / "open.c" ? &open_model : nullptr; },
        Encoding::utf16);
  }

  TempDir dir;
  std::string open_text;
  editor::EditorModel open_model;
};

TEST_F(ApplyWorkspaceEdit, WritesClosedFilesAndEditsOpenTabsUndoably) {
  const auto outcome = apply(rename_edit());
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  EXPECT_EQ(outcome->files_changed, 3u);
  EXPECT_EQ(rename_status(outcome), "✏️ Renamed in 3 files");
  EXPECT_EQ(read_file(dir / "main.c"), "int assist(void);\nint main(void) { return assist(); }\n");
  EXPECT_EQ(read_file(dir / "helper.c"), "int assist(void) { return 4; }\n");
  // The open file changes in its buffer only, as one undo step.
  EXPECT_EQ(open_text, "int x = assist();\n");
  EXPECT_EQ(read_file(dir / "open.c"), "int x = helper();\n");
  EXPECT_TRUE(open_model.undo());
  EXPECT_EQ(open_text, "int x = helper();\n");
}

TEST_F(ApplyWorkspaceEdit, AnEditThatDoesNotFitChangesNothing) {
  json edit = rename_edit();
  // 10 to 12 lies inside the 8 to 14 already there. The edits of main.c would fit on their own, so
  // finding it untouched shows that the check of all files comes before the first write.
  edit["changes"][uri(dir / "open.c")].push_back(edit_of("", 0, 10, 12, "overlaps"));
  const auto outcome = apply(edit);
  ASSERT_FALSE(outcome.ok());
  EXPECT_NE(rename_status(outcome).find("❌ Rename failed"), std::string::npos);
  EXPECT_EQ(read_file(dir / "main.c"), "int helper(void);\nint main(void) { return helper(); }\n");
  EXPECT_EQ(open_text, "int x = helper();\n");

  json missing = {{"changes", {{uri(dir / "gone.c"), json::array({edit_of("", 0, 0, 0, "x")})}}}};
  EXPECT_FALSE(apply(missing).ok());
}

TEST_F(ApplyWorkspaceEdit, AFileThatCannotBeWrittenIsNamed) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  std::filesystem::permissions(dir / "helper.c", std::filesystem::perms::owner_read);
  // A file that is readable but not writable passes the check and fails only when written. The
  // outcome then still counts as a success with the failure listed, and main.c and open.c are
  // counted as changed.
  const auto outcome = apply(rename_edit());
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->files_changed, 2u);
  ASSERT_EQ(outcome->failures.size(), 1u);
  EXPECT_NE(outcome->failures[0].find("helper.c"), std::string::npos);
  EXPECT_EQ(read_file(dir / "helper.c"), "int helper(void) { return 4; }\n");
  EXPECT_NE(rename_status(outcome).find("✏️ Renamed in 2 files; ❌ not written:"), std::string::npos);
}

TEST(References, RowsInFileOrderWithTheirLines) {
  TempDir dir;
  write_file(dir / "b.c", "\tint v = helper();\n    helper();\n");
  write_file(dir / "a.c", "int \xF0\x9F\x98\x80 = 0; int helper(void);\n");
  const json answer = json::parse(R"([
    {"uri": ")" + uri(dir / "b.c") + R"(", "range": {"start": {"line": 1, "character": 4}, "end": {"line": 1, "character": 10}}},
    {"uri": ")" + uri(dir / "b.c") + R"(", "range": {"start": {"line": 0, "character": 9}, "end": {"line": 0, "character": 15}}},
    {"uri": ")" + uri(dir / "a.c") + R"(", "range": {"start": {"line": 0, "character": 17}, "end": {"line": 0, "character": 23}}},
    {"uri": ")" + uri(dir / "a.c") + R"(", "range": {"start": {"line": 0, "character": 17}, "end": {"line": 0, "character": 23}}},
    {"uri": ")" + uri(dir / "gone.c") + R"(", "range": {"start": {"line": 4, "character": 2}, "end": {"line": 4, "character": 3}}},
    {"uri": "https://elsewhere/x.c", "range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 1}}}
  ])");
  const auto locations = parse_locations(JsonDocument::from(answer).root());
  // Of six entries the https one is dropped; the duplicate and the missing file are still in.
  ASSERT_EQ(locations.size(), 5u);
  const auto rows = reference_rows(
      locations,
      [](const std::filesystem::path& p) -> std::optional<std::string> {
        auto text = read_whole_file(p);
        return text ? std::optional<std::string>(*text) : std::nullopt;
      },
      Encoding::utf16);
  ASSERT_EQ(rows.size(), 4u);  // the duplicate goes
  EXPECT_EQ(rows[0].path, dir / "a.c");
  // The emoji is two UTF-16 units but one character.
  EXPECT_EQ(rows[0].column, 17);
  EXPECT_EQ(rows[0].preview, "int \xF0\x9F\x98\x80 = 0; int helper(void);");
  EXPECT_EQ(rows[1].path, dir / "b.c");
  EXPECT_EQ(rows[1].line, 1);
  // The tab counts as one character: 9 from zero is column 10. The preview drops it.
  EXPECT_EQ(rows[1].column, 10);
  EXPECT_EQ(rows[1].preview, "int v = helper();");
  EXPECT_EQ(rows[2].line, 2);
  EXPECT_EQ(rows[2].preview, "helper();");
  EXPECT_EQ(rows[3].path, dir / "gone.c");
  // With no text to read, the server's numbers are used plus one, and the row stays with an empty
  // preview.
  EXPECT_EQ(rows[3].line, 5);
  EXPECT_EQ(rows[3].column, 3);
  EXPECT_TRUE(rows[3].preview.empty());

  ReferenceList list;
  list.show("helper", rows);
  EXPECT_EQ(list.summary(), "4 references to `helper` in 3 files");
  EXPECT_EQ(list.generation(), 1u);
}

// A link carries two ranges; the narrower targetSelectionRange gives the place. A single object is
// taken like a list of one, and null gives an empty list.
TEST(Definitions, LinksGiveTheirTargetSelection) {
  const auto locations = parse_locations(JsonDocument::from(json::parse(R"([{"targetUri": "file:///h.c",
    "targetRange": {"start": {"line": 0, "character": 0}, "end": {"line": 3, "character": 1}},
    "targetSelectionRange": {"start": {"line": 0, "character": 4}, "end": {"line": 0, "character": 10}}}])")).root());
  ASSERT_EQ(locations.size(), 1u);
  EXPECT_EQ(locations[0].range.start, (Position{0, 4}));
  EXPECT_EQ(parse_locations(JsonDocument::from(json::parse(R"({"uri": "file:///h.c", "range": {"start": {"line": 2, "character": 1},
    "end": {"line": 2, "character": 1}}})")).root()).size(), 1u);
  EXPECT_TRUE(parse_locations(JsonDocument::from(json()).root()).empty());
}

}  // namespace
}  // namespace oak::lsp
