// A reader of the output log takes appends as appends and anything else as a
// new text.
#include "util/log_cell.hpp"

#include <gtest/gtest.h>

#include <string>

namespace oak {
namespace {

// A reader that mirrors the log the way the output view does.
struct Reader {
  bool look(const LogCell& log) {
    return log.read_since(
        mark,
        [&](std::string_view text) {
          copy = text;
          ++replaced;
        },
        [&](std::string_view bytes) {
          copy += bytes;
          ++appended;
        });
  }
  LogCell::Mark mark;
  std::string copy;
  int replaced = 0;
  int appended = 0;
};

TEST(LogCell, AReaderTakesOnlyWhatWasAppendedAndAllOfANewText) {
  LogCell log(std::string("head"));
  Reader r;
  EXPECT_TRUE(r.look(log));
  EXPECT_EQ(r.replaced, 1) << "the first look takes the whole text";
  EXPECT_FALSE(r.look(log)) << "nothing changed";

  log.append("+one");
  log.append("+two");
  EXPECT_TRUE(r.look(log));
  EXPECT_EQ(r.appended, 1);
  EXPECT_EQ(r.copy, "head+one+two");

  // A new text, longer and shorter, and one of the same length.
  for (const char* text : {"other text that is longer", "short", "SHORT"}) {
    log.set(text);
    EXPECT_TRUE(r.look(log)) << text;
    EXPECT_EQ(r.copy, text);
  }
  EXPECT_EQ(r.replaced, 4);
  EXPECT_EQ(r.appended, 1);

  const LogCell same = log;
  same.append("!");
  EXPECT_TRUE(same.same_cell(log));
  EXPECT_TRUE(r.look(log));
  EXPECT_EQ(r.copy, "SHORT!");
  EXPECT_EQ(log.get(), "SHORT!");
}

}  // namespace
}  // namespace oak
