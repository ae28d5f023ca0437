// The last build's diagnostics: the Problems view beside the log, a click
// that lands on the line, the marks in the editor that follow edits, and
// "🩹 Fix with Model" through the prompt's request path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <imgui_internal.h>

#include "app/my_app.hpp"
#include "build/build_job.hpp"
#include "build/problem_actions.hpp"
#include "build/setup_errors.hpp"
#include "editor/tab_editor.hpp"
#include "support/fake_program.hpp"
#include "support/gui/editor_driver.hpp"
#include "support/gui/harness.hpp"
#include "support/gui/menu_driver.hpp"
#include "support/model_server.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"
#include "ui/fonts.hpp"

namespace oak {
namespace {

using testing::GuiHarness;
using testing::write_file;

const char kProgram[] =
    "fn main() {\n"
    "    let s = 1;\n"
    "    println!(\"{}\", x);\n"
    "}\n";

// Holds one warning and one error with a place. The closing "could not compile" line is an error
// without a place, and the view's count of 1 error shows that it is not counted.
const char kLog[] = R"(   Compiling demo v0.1.0 (/tmp/demo)
warning: unused variable: `s`
 --> src/main.rs:2:9
  |
2 |     let s = 1;
  |         ^ help: if this is intentional, prefix it with an underscore: `_s`
  |
  = note: `#[warn(unused_variables)]` on by default

error[E0425]: cannot find value `x` in this scope
 --> src/main.rs:3:20
  |
3 |     println!("{}", x);
  |                    ^ not found in this scope

error: could not compile `demo` (bin "demo") due to 1 previous error; 1 warning emitted
)";

// Compared bit for bit with vertex colours, alpha included, so a shape drawn half transparent in
// the same hue would not match.
const ImU32 kErrorColour = IM_COL32(191, 97, 106, 255);     // #bf616a
const ImU32 kWarningColour = IM_COL32(235, 203, 139, 255);  // #ebcb8b

// Whether a vertex with texture coordinates `uv` belongs to a shape, not to
// text: shapes use the atlas's white pixel or the ends of its anti-aliased
// line textures, glyphs their own places in the atlas.
bool shape_uv(ImVec2 uv) {
  // Exact float comparison is enough here, because ImGui copies these atlas coordinates unchanged
  // into the vertices of shapes.
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const auto is = [&](float u, float v) { return uv.x == u && uv.y == v; };
  if (is(atlas.TexUvWhitePixel.x, atlas.TexUvWhitePixel.y)) return true;
  // An entry packs both ends of one line texture: x and y are the first end, z and w the second.
  for (const ImVec4& line : atlas.TexUvLines)
    if (is(line.x, line.y) || is(line.z, line.w)) return true;
  return false;
}

// Whether the last frame drew a shape in `colour` with a point inside `area`.
// Text does not count: the theme colours code in these colours too.
bool shape_drawn_in(ImU32 colour, const ImRect& area) {
  // ImGui gives null while there is no rendered frame to read; the loop condition then ends at
  // once and the answer is false. What is tested is vertices, so a large shape that covers `area`
  // with its corners outside it is not found.
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if (v.col == colour && area.Contains(v.pos) && shape_uv(v.uv)) return true;
  return false;
}

// Drives the whole application without running a compiler: open_app() puts kProgram on disk and
// opens its folder, then finish_build() hands over a result parsed from kLog. The order matters,
// since finish_build() draws frames through the harness that open_app() makes.
class Problems : public ::testing::Test {
 protected:
  // Taken by value, because the state directory is replaced with one in the temporary folder. A
  // test that calls this again first resets `h` and then `app`, so that no harness is left
  // referring to a destroyed application.
  void open_app(Settings settings = {}) {
    write_file(main_rs, kProgram);
    settings.state_directory = dir / "state";
    app = std::make_unique<MyApp>(settings);
    app->open_folders.set({project});
    h = std::make_unique<GuiHarness>(*app);
    h->frames(2);
  }

  // A build of `project` that ended with kLog.
  void finish_build() {
    // The log goes through read_build_result(), so these tests also cover the parsing of rustc's
    // text and not just the drawing.
    app->build.problems.take(
        std::make_shared<const build::BuildResult>(build::read_build_result(kLog, project, 1 << 20)));
    h->frames(2);
  }

  // Needs an active tab, so call it after a click has opened the file. It returns a reference into
  // the editor's state; ask again after drawing frames rather than keeping it.
  const std::vector<build::Diagnostic>& marks() {
    return app->documents.editors.for_tab(app->documents.open_tabs.at(*app->documents.active_tab)).diagnostics.current;
  }

  // Declared first because `project` and `main_rs` are built from it, and members are initialised
  // in order of declaration.
  testing::TempDir dir;
  std::filesystem::path project = dir / "project";
  std::filesystem::path main_rs = project / "src" / "main.rs";
  // Stands before `h`, so that the harness, which was given a reference to the application, is
  // destroyed first.
  std::unique_ptr<MyApp> app;
  std::unique_ptr<GuiHarness> h;
};

TEST_F(Problems, AClickOnAProblemOpensTheFileWithTheCaretOnItsPlace) {
  open_app();
  EXPECT_FALSE(h->exists("🩹 Fix with Model")) << "no build, no problems view";
  finish_build();
  ASSERT_TRUE(h->exists("❌ 1 error  ⚠ 1 warning"));
  // A row's label is the icon, the code in brackets, the message, two spaces and the place; the
  // harness finds the row by this whole text.
  const std::string row = "❌ [E0425] cannot find value `x` in this scope  src/main.rs:3:20";
  ASSERT_TRUE(h->exists(row));

  h->click(row);
  h->frames(2);
  ASSERT_EQ(app->documents.open_tabs.size(), 1u);
  const Tab& tab = app->documents.open_tabs[0];
  const auto& ed = app->documents.editors.for_tab(tab);
  EXPECT_EQ(tab.text.substr(ed.model.caret()), "x);\n}\n") << "line 3, column 20";
  // Both problems are marked in the opened file, though the click was on the error alone.
  EXPECT_EQ(marks().size(), 2u);
}

TEST_F(Problems, EachIsMarkedInTheGutterAndUnderlinedInItsColourWithItsMessageOverTheSpan) {
  open_app();
  finish_build();
  // Opens main.rs in a tab; without it there would be no code editor to measure.
  h->click("❌ [E0425] cannot find value `x` in this scope  src/main.rs:3:20");
  h->frames(2);
  testing::EditorDriver editor(*h);
  // Lines and columns count from 0 here, so rustc's 3:20 becomes 2 and 19, and 2:9 becomes 1 and
  // 8. The expected message joins a note to its headline with a line break.
  const struct {
    const char* number;  // the line's number as the gutter shows it
    std::size_t line;
    int column;  // the reported character's cell
    ImU32 colour;
    std::string message;
  } cases[] = {
      {"  3", 2, 19, kErrorColour, "error[E0425]: cannot find value `x` in this scope"},
      {"  2", 1, 8, kWarningColour, "warning: unused variable: `s`\nnote: `#[warn(unused_variables)]` on by default"},
  };
  for (const auto& c : cases) {
    // Also takes the mouse off the span of the round before, whose tooltip would otherwise still
    // be up.
    h->move_mouse(editor.at(0, 0));  // line 1 has no problem
    h->frame();
    EXPECT_FALSE(h->exists(c.message)) << c.number << ": no message before the mouse comes";

    // The gutter: from the line numbers to the text, as high as the line.
    const auto code = h->find("code_editor");
    const auto number = h->find(c.number);
    ASSERT_TRUE(code && number) << c.number;
    const ImRect line = editor.cells(c.line, 0, 1);
    EXPECT_TRUE(shape_drawn_in(c.colour, ImRect(number->rect.Min.x, line.Min.y, code->rect.Min.x, line.Max.y)))
        << c.number << ": the mark in the gutter";
    // The wavy line keeps to the lower half of the span's cell.
    const ImRect span = editor.cells(c.line, c.column, c.column + 1);
    // One pixel below the cell is allowed for the lowest points of the wave.
    EXPECT_TRUE(shape_drawn_in(c.colour, ImRect(span.Min.x, span.GetCenter().y, span.Max.x, span.Max.y + 1.0f)))
        << c.number << ": the wavy line under the span";

    h->move_mouse(span.GetCenter());
    h->frame();
    const auto shown = h->find_all(c.message);
    ASSERT_EQ(shown.size(), 1u) << c.number << ": the message over the span";
    // ImGui names its tooltip windows with this prefix, which tells the message over the span from
    // a text in some other panel.
    EXPECT_TRUE(shown.front().window.starts_with("##Tooltip")) << shown.front().window;
  }
}

TEST_F(Problems, MarksFollowALineInsertedAboveAndGoWhenTheNextBuildStarts) {
  open_app();
  finish_build();
  h->click("❌ [E0425] cannot find value `x` in this scope  src/main.rs:3:20");
  h->frames(2);
  testing::EditorDriver editor(*h);
  // Puts time between the click on the row and the next one, as ImGui joins clicks that follow
  // closely into a double click.
  h->frames(30);
  editor.click(0, 0);
  h->type("// top");
  h->press(ImGuiKey_Enter);
  h->frames(2);
  ASSERT_EQ(marks().size(), 2u);
  EXPECT_EQ(marks()[0].line, 3);
  EXPECT_EQ(marks()[1].line, 4) << "the error moved down with its line";

  // Clicking the problem now lands on the line it moved to.
  h->click("❌ [E0425] cannot find value `x` in this scope  src/main.rs:3:20");
  h->frames(2);
  const Tab& tab = app->documents.open_tabs[0];
  EXPECT_EQ(tab.text.substr(app->documents.editors.for_tab(tab).model.caret()), "x);\n}\n");

  // Called directly in place of starting a build; the marks are gone after the next frames,
  // without an edit or a new result.
  app->build.problems.clear();
  h->frames(2);
  EXPECT_TRUE(marks().empty());
  EXPECT_FALSE(h->exists("❌ 1 error  ⚠ 1 warning"));
}

TEST_F(Problems, AClickOnAPlaceInTheLogOpensIt) {
  open_app();
  // The log names src/main.rs relative to the project, so a folder is needed to resolve it. No
  // build result is given in this test: the place comes from the log's text.
  app->current_folder = project;
  app->auto_scroll = false;  // the log's top line stays in view
  app->output.set(kLog);
  h->frames(2);
  const auto log = h->find("##output");
  ASSERT_TRUE(log);
  // Line 2 of the log is " --> src/main.rs:2:9"; aim inside "main.rs".
  ImFont* mono = ui::font(ui::FontRole::Mono);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  // The measured prefix ends just after the "m" of main.rs, so x falls inside the file name
  // whatever the font's width.
  const float x = log->rect.Min.x + pad.x + mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0, " --> src/m").x;
  const float y = log->rect.Min.y + pad.y + 2.5f * mono->FontSize;
  h->click_at(ImVec2(x, y));
  h->frames(2);
  ASSERT_EQ(app->documents.open_tabs.size(), 1u);
  const Tab& tab = app->documents.open_tabs[0];
  EXPECT_EQ(tab.text.substr(app->documents.editors.for_tab(tab).model.caret(), 6), "s = 1;");
}

TEST_F(Problems, FixWithModelSendsTheErrorsAndTheProgram) {
  const struct {
    const char* from;
    std::function<void(GuiHarness&)> choose;
  } ways[] = {
      {"the Problems view", [](GuiHarness& gui) { gui.click("🩹 Fix with Model"); }},
      {"the Run menu", [](GuiHarness& gui) { testing::MenuDriver(gui).choose("▶ Run", "🩹 Fix with Model"); }},
  };
  for (const auto& way : ways) {
    // The harness goes before the application it draws, and both go before open_app() builds the
    // next pair.
    h.reset();
    app.reset();
    testing::ModelServer server({.protocol = "oakbench", .answer = "```rust\nfn main() {}\n```\n"});
    Settings settings;
    settings.model_server_url = server.url();
    open_app(settings);
    finish_build();
    way.choose(*h);
    // Frames are drawn while waiting, so the application keeps running as the request makes its
    // way to the server.
    ASSERT_TRUE(testing::wait_until([&] {
      h->frame();
      return !server.prompts().empty();
    })) << way.from;
    const std::string prompt = server.prompts().front();
    EXPECT_NE(prompt.find("error[E0425]: cannot find value `x` in this scope\n --> src/main.rs:3:20"),
              std::string::npos)
        << way.from << ": " << prompt;
    EXPECT_EQ(prompt.find("unused variable"), std::string::npos) << way.from << ": errors only while there are errors";
    EXPECT_NE(prompt.find(kProgram), std::string::npos)
        << way.from << ": the default protocol carries no program of its own";
    EXPECT_TRUE(app->prompt.empty()) << way.from << ": the prompt field is left alone";
  }
}

TEST_F(Problems, FixWithModelRefusesABuildThatFailedForItsSetupAndSaysWhatToDo) {
  // Found from the source folder given at build time, so the test does not depend on the working
  // directory.
  const std::string log = testing::read_file(std::filesystem::path(OAKBENCH_SOURCE_DIR) /
                                             "tests/fixtures/setup_errors/target_missing.stderr");
  const std::string text = "⚠️ The board's target is not installed. Run: rustup target add riscv64imac-unknown-none-elf";
  const struct {
    const char* from;
    std::function<void(GuiHarness&)> choose;
  } ways[] = {
      {"the Problems view", [](GuiHarness& gui) { gui.click("🩹 Fix with Model"); }},
      {"the Run menu", [](GuiHarness& gui) { testing::MenuDriver(gui).choose("▶ Run", "🩹 Fix with Model"); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.from);
    h.reset();
    app.reset();
    testing::ModelServer server({.protocol = "oakbench", .answer = "```rust\nfn main() {}\n```\n"});
    Settings settings;
    settings.model_server_url = server.url();
    open_app(settings);
    // Built by hand instead of with finish_build(), because setup_error must be filled in before
    // the result is shared as const.
    build::BuildResult result = build::read_build_result(log, project, 1 << 20);
    result.setup_error = build::classify_setup_error(log, {});
    ASSERT_TRUE(result.setup_error);
    app->build.problems.take(std::make_shared<const build::BuildResult>(std::move(result)));
    h->frames(2);
    ASSERT_TRUE(h->exists(text)) << "said in the Problems view";
    ASSERT_TRUE(h->exists("❌ [E0463] can't find crate for `core`")) << "rustc's row is still shown";

    // One entry for each time the item is drawn, as the view and the open menu can both show it.
    // The flag is read inside the callback because ImGui's current item flags change from item to
    // item.
    std::vector<bool> disabled;
    h->on_item_drawn = [&](std::string_view label) {
      if (label == "🩹 Fix with Model")
        disabled.push_back((ImGui::GetCurrentContext()->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0);
    };
    way.choose(*h);
    h->frames(2);
    // The callback refers to `disabled`, which ends with this round, so it must not stay
    // installed.
    h->on_item_drawn = nullptr;
    // Without this, a button that was never drawn would pass the count below with zero enabled
    // drawings.
    ASSERT_FALSE(disabled.empty());
    EXPECT_EQ(std::count(disabled.begin(), disabled.end(), false), 0) << "drawn disabled";
    EXPECT_FALSE(app->busy.get()) << "no request was started";
    EXPECT_TRUE(server.prompts().empty());
  }
  // Asked all the same (as the coming loop may), it says why not.
  build::fix_with_model(app->build.problems, app->request_wiring(), std::make_shared<GuiContext>());
  // This is the application of the last round, whose server has already gone; the refusal comes
  // from the build result, not from a connection that failed.
  EXPECT_EQ(app->status.get(), text);
  EXPECT_FALSE(app->busy.get());
}

TEST_F(Problems, ABuildWithoutCargoSaysHowToGetItAndNotThatAllIsWell) {
  open_app();
  write_file(project / "Cargo.toml", "[package]\nname = \"demo\"\n");
  testing::TempDir bin;
  // The only folder given for the search path is empty, so no cargo can be found, even on a
  // machine that has one.
  const testing::ScopedPath path({bin.path()});
  build::run_project(app->build, app->jobs, app->build_cells(), h->gui(), project, app->settings.hal_path);
  const std::string text = "⚠️ cargo is not installed. Install Rust with rustup: https://rustup.rs";
  // The failure is reported from a job, so frames are drawn until the view shows it.
  ASSERT_TRUE(h->frames_until([&] { return h->exists(text); }));
  // A build that never ran has no diagnostics either; an empty list alone must not count as
  // success.
  EXPECT_FALSE(h->exists("✅ No problems"));
  EXPECT_EQ(app->status.get(), text);
  EXPECT_TRUE(app->output.get().ends_with(text)) << app->output.get();
}

}  // namespace
}  // namespace oak
