/*
 * Drives a CodeReview over a real file in a temporary folder. A review is opened with the old and
 * the new text, and its hunks are then kept or undone by index, counted from 0. An undo writes the
 * file and puts the replaced text into the history, while a keep only records the decision. The
 * file on disk and the open tabs must still hold what the review expects, or the undo is refused.
 */
#include "codegen/code_review.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/temp_dir.hpp"
#include "workspace/file_history.hpp"

namespace oak::codegen {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Three changes far apart: lines 2, 12 and 22 of 24.
std::string text(const char* a, const char* b, const char* c) {
  // Nine equal lines lie between one change and the next, so the diff keeps them as separate
  // hunks. The CR LF ends must survive each undo.
  std::string out;
  for (int i = 1; i <= 24; ++i)
    out += (i == 2 ? std::string(a) : i == 12 ? std::string(b) : i == 22 ? std::string(c) : "l" + std::to_string(i)) +
           "\r\n";
  return out;
}

class CodeReviewTest : public ::testing::Test {
 protected:
  // The file has to hold the new text before an undo, since the review checks it. Lower case is
  // the old text and upper case the new.
  void SetUp() override {
    write_file(file, text("A", "B", "C"));
    review.open(file, text("a", "b", "c"), text("A", "B", "C"));
    ASSERT_EQ(review.diff().hunks.size(), 3u);
  }
  // Must stay above the two paths, which are built from it in order of declaration.
  TempDir dir;
  std::filesystem::path file = dir / "main.rs";
  std::filesystem::path history = dir / "history";
  std::vector<Tab> tabs;
  CodeReview review;
};

TEST_F(CodeReviewTest, EachUndoWritesTheMixOfDecisionsAndKeepsWhatItReplaced) {
  ASSERT_TRUE(review.undo(2, history, tabs));
  EXPECT_EQ(read_file(file), text("A", "B", "c"));
  ASSERT_TRUE(review.undo(0, history, tabs));
  EXPECT_EQ(read_file(file), text("a", "B", "c"));
  const auto versions = workspace::FileHistory(history).versions(file);
  ASSERT_TRUE(versions);
  EXPECT_EQ(*versions, (std::vector<std::string>{text("A", "B", "C"), text("A", "B", "c")}));
  review.keep(1);  // the last one decided ends the review
  EXPECT_FALSE(review.is_open());
  EXPECT_EQ(read_file(file), text("a", "B", "c"));
}

TEST_F(CodeReviewTest, UndoAllLeavesKeptHunksAndCloses) {
  review.keep(1);
  ASSERT_TRUE(review.undo_all(history, tabs));
  EXPECT_EQ(read_file(file), text("a", "B", "c"));
  EXPECT_FALSE(review.is_open());
}

TEST_F(CodeReviewTest, RefusesWhenTheFileOrItsTabHoldsSomethingElse) {
  // The disk still matches here, but the tab holds typing beyond its baseline that an undo would
  // clash with. Clearing the tabs afterwards leaves the changed file as the sole reason for the
  // second refusal.
  Tab tab{file, text("A", "B", "C") + "typed"};
  tab.baseline = text("A", "B", "C");
  tabs.push_back(tab);
  EXPECT_FALSE(review.undo(0, history, tabs));
  tabs.clear();
  write_file(file, "changed");
  const Status refused = review.undo(0, history, tabs);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "main.rs changed since the review began; Keep All closes this review");
  EXPECT_EQ(read_file(file), "changed");
  EXPECT_EQ(review.decisions()[0], CodeReview::Decision::pending);
}

// A new generation reviews from the file as the decisions left it.
TEST_F(CodeReviewTest, ANewReviewStartsFromTheDecidedText) {
  ASSERT_TRUE(review.undo(1, history, tabs));
  const std::string decided = read_file(file);
  review.open(file, decided, text("A", "X", "C"));
  ASSERT_TRUE(review.is_open());
  ASSERT_EQ(review.diff().hunks.size(), 1u);
  EXPECT_EQ(review.decided_text(), text("A", "X", "C"));
  review.open(file, "same", "same");  // an unchanged file opens none: the old one stays
  EXPECT_EQ(review.diff().hunks.size(), 1u);
}

// Offsets in the file as decided: an undone hunk before shifts the rest.
TEST_F(CodeReviewTest, FindsTheHunkHoldingAnOffsetOfTheDecidedText) {
  write_file(file, text("Alpha", "b", "C"));
  review.open(file, text("a", "b", "c"), text("Alpha", "b", "C"));
  ASSERT_EQ(review.diff().hunks.size(), 2u);
  ASSERT_TRUE(review.undo(0, history, tabs));  // "Alpha" back to "a": the rest moves 4 bytes up
  const std::string now = read_file(file);
  ASSERT_EQ(now, text("a", "b", "C"));
  // An undone hunk can still be found by its offset, while unchanged lines such as l8 and b belong
  // to none.
  EXPECT_EQ(review.hunk_at(now.find("a\r\n")), 0u);
  EXPECT_EQ(review.hunk_at(now.find("C\r\n")), 1u);
  EXPECT_EQ(review.hunk_at(now.find("l8")), std::nullopt);
  EXPECT_EQ(review.hunk_at(now.find("b\r\n")), std::nullopt);
}

TEST_F(CodeReviewTest, MovesStopAtTheEnds) {
  review.move(-1);
  EXPECT_EQ(review.current(), 0u);
  // From 0 a step of 5 ends at index 2, the last of three hunks, and does not wrap round.
  review.move(5);
  EXPECT_EQ(review.current(), 2u);
}

}  // namespace
}  // namespace oak::codegen
