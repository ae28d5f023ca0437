/*
 * Drives completion, rename, quick fixes, signature help and hover against a scripted language
 * server started as a real command on a throwaway Cargo project. Each test opens one tab, waits
 * for the server to run, puts the caret somewhere and calls the assist object, then pumps until an
 * answer shows up in its state or in the status text. Answers arrive through a queue that the pump
 * empties, so nothing from the server is visible until a test pumps. Results are read from the
 * tab's text, which the model edits directly.
 */
#include "lsp/assist.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "build/build_result.hpp"
#include "editor/editor_model.hpp"
#include "editor/tab.hpp"
#include "lsp/client.hpp"
#include "lsp/server_choice.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace oak::lsp {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The editor's features against the scripted server, with its answers
// taken from the queue as the window's frames take them.
class AssistTest : public ::testing::Test {
 protected:
  // Capabilities, command, files and tab are all in place before the first sync, and the pump then
  // waits until the tab's server is running, so a test can ask its question at once. The model
  // works on the string inside tabs[0], so adding a tab later could move that string away from
  // under it.
  void start(const std::string& text, std::vector<std::string> args = {}) {
    client.add_capabilities([](Json& c) { add_assist_capabilities(c); });
    client.set_command(Language::rust, {OAKBENCH_LSP_SERVER, std::move(args), {}, {}});
    write_file(dir / "fw/Cargo.toml", "[package]\nname = \"fw\"\n");
    write_file(dir / "fw/src/main.rs", text);
    tabs.push_back(Tab{dir / "fw/src/main.rs", text});
    model.bind(tabs[0].text);
    sync();
    ASSERT_TRUE(pump([&] { return client.server_for(tabs[0].path) && server_running(); })) << client.log().get();
  }
  // The test for an empty list comes first because front() may not be called on an empty
  // container.
  bool server_running() {
    return !client.servers().empty() && client.servers().front()->state() == Server::State::running;
  }
  // The hash of a tab's text stands for its version, so an edit is noticed without the test
  // keeping a counter.
  void sync() {
    client.sync(tabs, {dir.path()}, [](const Tab& t) { return std::hash<std::string>()(t.text); });
  }
  // Repeats one frame of the window until done() holds, for at most 20 seconds. False means that
  // the time ran out, which the callers turn into a failure.
  bool pump(const std::function<bool()>& done) {
    return testing::wait_until(
        [&] {
          // Waiting answers are delivered before done() is asked, so the condition sees what this
          // turn brought, and the sync between them passes on edits those answers made.
          queue.run();
          sync();
          return done();
        },
        std::chrono::seconds(20));
  }
  // Stands in for the window. Only the fixture's tab has an open buffer; any other path gives
  // nullptr, which is how the rename test reaches the file on disk. The lambdas hold this, so they
  // must not outlive the fixture.
  AssistServices services() {
    return {.open_buffer = [this](const std::filesystem::path& p) -> editor::EditorModel* {
              return build::comparable_path(p) == build::comparable_path(tabs[0].path) ? &model : nullptr;
            },
            .open_at = [this](const std::filesystem::path& p, int line, int column) { opened.push_back({p, line, column}); },
            .set_status = [this](std::string s) { status = std::move(s); }};
  }
  // Goes through the list as a user would: ask, wait for it to open, step to the label, accept.
  // The label is checked before accepting, so a missing entry fails here instead of inserting a
  // different one.
  void complete_and_pick(const std::string& label) {
    assist.complete(client, tabs[0], model);
    ASSERT_TRUE(pump([&] { return assist.completion().open; })) << client.log().get();
    const auto& c = assist.completion();
    // shown holds indices into list.items, and the move is relative. The casts to int allow a step
    // upwards: entry 0 with entry 2 selected gives -2, where unsigned subtraction would wrap.
    for (std::size_t k = 0; k < c.shown.size(); ++k)
      if (c.list.items[c.shown[k]].label == label) assist.move_selection(static_cast<int>(k) - static_cast<int>(c.selected));
    ASSERT_EQ(c.list.items[c.shown[c.selected]].label, label);
    assist.accept(client, model);
  }

  TempDir dir;
  RunQueue queue;
  Assist assist;
  // Built from queue, so queue has to be declared above it. Members are destroyed in reverse, so
  // the client also goes before the queue and the temporary directory.
  Client client{queue};
  std::vector<Tab> tabs;
  editor::EditorModel model;
  std::vector<Place> opened;
  std::string status;
};

TEST_F(AssistTest, SnippetLandsWithTheCaretAtItsFinalStop) {
  start("fn main() {\n    bl\n}\n");
  model.set_caret(tabs[0].text.find("bl") + 2, false);
  complete_and_pick("blink_led");
  EXPECT_EQ(tabs[0].text, "fn main() {\n    blink_led()\n}\n");
  // "led(" is four bytes long, hence the 4.
  EXPECT_EQ(model.caret(), tabs[0].text.find("led()") + 4);  // between the parentheses
  // One undo takes back the whole insertion and leaves the typed "bl".
  EXPECT_TRUE(model.undo());
  EXPECT_EQ(tabs[0].text, "fn main() {\n    bl\n}\n");
}

TEST_F(AssistTest, TypingFiltersTheListAndAnImportComesInTheSameUndoStep) {
  start("fn main() {\n    \n}\n");
  // The first "\n}" follows the four spaces, so the caret stands at the end of the indent with no
  // word before it.
  model.set_caret(tabs[0].text.find("\n}"), false);
  assist.complete(client, tabs[0], model);
  ASSERT_TRUE(pump([&] { return assist.completion().open; }));
  EXPECT_EQ(assist.completion().shown.size(), 2u);
  // "De" typed since: only Delay is left, and it replaces the whole word.
  model.type_text("De");
  // Called after type_text, since it reports text that is already in the buffer.
  assist.after_typing(client, tabs[0], model, "De");
  ASSERT_EQ(assist.completion().shown.size(), 1u);
  assist.accept(client, model);
  EXPECT_EQ(tabs[0].text, "use board::Delay;\nfn main() {\n    Delay\n}\n");
  // Searching for the word together with the newline and brace skips the Delay in the new use
  // line.
  EXPECT_EQ(model.caret(), tabs[0].text.find("Delay\n}") + 5);
  // The import and the word go in a single undo, while "De" stays because it was typed before the
  // accept.
  EXPECT_TRUE(model.undo());
  EXPECT_EQ(tabs[0].text, "fn main() {\n    De\n}\n");
}

TEST_F(AssistTest, ACaretLeavingTheWordClosesTheList) {
  start("fn main() {\n    x.\n}\n");
  model.set_caret(tabs[0].text.find("x.") + 2, false);
  // A trigger character just typed asks by itself.
  assist.after_typing(client, tabs[0], model, ".");
  ASSERT_TRUE(pump([&] { return assist.completion().open; }));
  // Moves the caret out of the word without typing; the empty string in the next call says that no
  // text was added.
  model.set_caret(0, false);
  assist.after_typing(client, tabs[0], model, "");
  EXPECT_FALSE(assist.completion().open);
}

TEST_F(AssistTest, RenameEditsTheTabAndWritesTheClosedFile) {
  // This file has no tab, so the rename has to change it on disk. led_on_twice contains the old
  // name and must come through unchanged.
  const auto other = dir / "fw/src/led.rs";
  write_file(other, "pub fn led_on() {}\npub fn led_on_twice() { led_on(); led_on(); }\n");
  start("mod led;\nfn main() { led::led_on(); }\n", {"--rename-also", other.string()});
  assist.start_rename(tabs[0], tabs[0].text.find("led_on") + 2);
  ASSERT_TRUE(assist.rename().open);
  EXPECT_EQ(assist.rename().name, "led_on");
  // The name is edited in place, as the input field would do it, and commit_rename takes it from
  // there.
  assist.rename().name = "light";
  assist.commit_rename(client, tabs[0], services());
  ASSERT_TRUE(pump([&] { return !status.empty(); }));
  EXPECT_EQ(status, "✏️ Renamed in 2 files");
  EXPECT_EQ(tabs[0].text, "mod led;\nfn main() { led::light(); }\n");
  EXPECT_EQ(read_file(other), "pub fn light() {}\npub fn led_on_twice() { light(); light(); }\n");
  // The tab was changed through its model, so the rename can be undone there like any other edit.
  EXPECT_TRUE(model.undo());
  EXPECT_EQ(tabs[0].text, "mod led;\nfn main() { led::led_on(); }\n");
}

TEST_F(AssistTest, QuickFixGetsTheLinesDiagnosticsAndAppliesTheChosenEdit) {
  start("fn main() {\n    let x = ERROR;\n}\n");
  // The request carries the line's diagnostics, so they must have arrived before it is made.
  ASSERT_TRUE(pump([&] { return !client.diagnostics().empty() && !client.diagnostics().front().second->items.empty(); }));
  // The caret is on "let", not on ERROR: the fix is offered for the whole line.
  model.set_caret(tabs[0].text.find("let"), false);
  assist.code_actions(client, tabs[0], model, services());
  ASSERT_TRUE(pump([&] { return assist.actions().open; })) << status;
  ASSERT_EQ(assist.actions().items.size(), 1u);
  EXPECT_EQ(assist.actions().items[0].title, "Replace ERROR with OK");
  assist.apply_action(client, 0, services());
  EXPECT_EQ(tabs[0].text, "fn main() {\n    let x = OK;\n}\n");
  // A line without diagnostics has no fixes.
  status.clear();
  model.set_caret(0, false);
  assist.code_actions(client, tabs[0], model, services());
  // The status was emptied before asking, so the wait ends with this request's message and not an
  // earlier one.
  ASSERT_TRUE(pump([&] { return !status.empty(); }));
  EXPECT_EQ(status, "No quick fixes here");
}

TEST_F(AssistTest, SignatureHelpMarksTheParameterAfterACommaAndClosesAfterTheCall) {
  start("fn main() {\n    blink_led(\n}\n");
  // "(\n" passes over the parentheses of main() and finds the open call.
  model.set_caret(tabs[0].text.find("(\n") + 1, false);
  assist.after_typing(client, tabs[0], model, "(");
  ASSERT_TRUE(pump([&] { return assist.signature().open; }));
  // Cuts the marked parameter out of the signature's label; param_end is one past its last byte.
  const auto param = [&] {
    const auto& s = assist.signature();
    return s.label.substr(s.param_begin, s.param_end - s.param_begin);
  };
  EXPECT_EQ(param(), "times: u32");
  model.type_text("3,");
  assist.after_typing(client, tabs[0], model, ",");
  // The popup is already open, so the wait is for the mark to move to the second parameter.
  ASSERT_TRUE(pump([&] { return param() == "on_ms: u32"; })) << param();
  model.type_text(")");
  assist.after_typing(client, tabs[0], model, ")");
  EXPECT_FALSE(assist.signature().open);
}

TEST_F(AssistTest, HoverShowsTheServersTextForTheWordUnderThePointer) {
  start("fn main() {\n    let value = 1;\n}\n");
  assist.hover_at(client, tabs[0], tabs[0].text.find("value") + 2);
  ASSERT_TRUE(pump([&] { return !assist.hover().blocks.empty(); }));
  EXPECT_EQ(assist.hover().blocks.front().text, "hover 1:10");
  // Elsewhere in the same word: no new question, the answer stays.
  assist.hover_at(client, tabs[0], tabs[0].text.find("value") + 4);
  EXPECT_EQ(assist.hover().blocks.front().text, "hover 1:10");
  // No offset means that the pointer is over no text, which clears the hover at once.
  assist.hover_at(client, tabs[0], std::nullopt);
  EXPECT_TRUE(assist.hover().blocks.empty());
}

}  // namespace
}  // namespace oak::lsp
