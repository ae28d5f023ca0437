/*
 * Feeds byte streams to the reader that cuts them into message bodies by their Content-Length
 * header, and checks the writer that adds this header. Bodies and complaints come out through two
 * callbacks while a piece is fed. A bad frame costs a complaint but not the stream: the good frame
 * after it must still arrive.
 */
#include "lsp/framing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oak::lsp {
namespace {

struct Read {
  std::vector<std::string> messages;
  std::vector<std::string> problems;
};

// The pieces go to one reader in turn, so a frame may begin in one and end in another. Both
// callbacks write to out, which therefore has to outlive the reader's use.
Read read_all(const std::vector<std::string>& pieces) {
  Read out;
  FrameReader reader([&](std::string&& body) { out.messages.push_back(std::move(body)); },
                     [&](std::string&& what) { out.problems.push_back(std::move(what)); });
  for (const auto& piece : pieces) reader.feed(piece);
  return out;
}

struct Case {
  const char* name;
  std::vector<std::string> pieces;
  std::vector<std::string> messages;
  std::size_t problems;
};

TEST(FrameReader, CutsStreamsIntoBodiesAndSkipsBadFrames) {
  const std::string a = frame("{\"a\":1}");
  const std::string b = frame("{\"b\":2}");
  // Most bad inputs are followed by the good frame a, so its body shows that the reader found its
  // place again. In the oversized case the two pieces add up to the announced limit + 1 (for an
  // even limit), and a starts directly behind the skipped bytes.
  const std::vector<Case> cases = {
      {"one whole", {a}, {"{\"a\":1}"}, 0},
      {"two in one piece", {a + b}, {"{\"a\":1}", "{\"b\":2}"}, 0},
      {"byte by byte", [&] {
         std::vector<std::string> v;
         for (char c : a + b) v.emplace_back(1, c);
         return v;
       }(), {"{\"a\":1}", "{\"b\":2}"}, 0},
      {"other headers and any case", {"Content-Type: application/vscode-jsonrpc\r\ncontent-LENGTH: 2\r\n\r\n{}"}, {"{}"}, 0},
      {"header without length", {"Content-Type: x\r\n\r\n" + a}, {"{\"a\":1}"}, 1},
      {"unreadable length", {"Content-Length: 12x\r\n\r\n" + a}, {"{\"a\":1}"}, 1},
      {"negative length", {"Content-Length: -3\r\n\r\n" + a}, {"{\"a\":1}"}, 1},
      {"leftover bytes before a header", {"}}" + a}, {"{\"a\":1}"}, 1},
      {"over the limit, skipped in pieces",
       {"Content-Length: " + std::to_string(kMaxMessageBytes + 1) + "\r\n\r\n", std::string(kMaxMessageBytes / 2, 'x'),
        std::string(kMaxMessageBytes / 2 + 1, 'y') + a},
       {"{\"a\":1}"}, 1},
      {"empty body", {"Content-Length: 0\r\n\r\n" + a}, {"", "{\"a\":1}"}, 0},
  };
  for (const Case& c : cases) {
    const Read got = read_all(c.pieces);
    // Bodies are compared exactly, but complaints only by number, so their wording is free to
    // change.
    EXPECT_EQ(got.messages, c.messages) << c.name;
    EXPECT_EQ(got.problems.size(), c.problems) << c.name;
  }
}

TEST(FrameReader, EndlessHeaderIsDroppedWithBoundedMemory) {
  Read out;
  FrameReader reader([&](std::string&& body) { out.messages.push_back(std::move(body)); },
                     [&](std::string&& what) { out.problems.push_back(std::move(what)); });
  // A million bytes without the blank line that ends a header; the reader may hold on to less than
  // 80 KiB of them.
  for (int i = 0; i < 100; ++i) reader.feed(std::string(10000, 'h'));
  EXPECT_LT(reader.pending(), 80 * 1024u);
  EXPECT_FALSE(out.problems.empty());
  // The blank line finally ends the junk, and the frame behind it is read as usual.
  reader.feed("\r\n\r\n" + frame("{}"));
  EXPECT_EQ(out.messages, std::vector<std::string>{"{}"});
}

TEST(Frame, WritesTheBodyLengthInBytes) {
  // The é takes two bytes in UTF-8, so these nine characters make a length of 10.
  EXPECT_EQ(frame("{\"t\":\"é\"}"), "Content-Length: 10\r\n\r\n{\"t\":\"é\"}");
}

}  // namespace
}  // namespace oak::lsp
