/*
 * Checks the step between message bodies and typed messages: decoding and its refusals, the views
 * that read the JSON inside, and encoding, which is tested by decoding its output again. A decoded
 * message hands out views into its document, so the tests also cover how long those stay readable.
 */
#include "lsp/message.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace oak::lsp {
namespace {

TEST(DecodeMessage, TellsRequestsNotificationsAndResponsesApart) {
  // An id together with a method makes a request; the id may be a string as well as a number.
  auto request = decode_message(R"({"jsonrpc":"2.0","id":"x1","method":"workspace/configuration","params":{"items":[]}})");
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->kind, Message::Kind::request);
  EXPECT_EQ(request->id, "x1");
  EXPECT_EQ(request->method, "workspace/configuration");

  // A method without an id is a notification, which gets no answer.
  auto note = decode_message(R"({"jsonrpc":"2.0","method":"$/progress","params":{"token":1}})");
  ASSERT_TRUE(note.ok());
  EXPECT_EQ(note->kind, Message::Kind::notification);
  EXPECT_EQ(note->params["token"].integer(), 1);

  auto result = decode_message(R"({"jsonrpc":"2.0","id":3,"result":null})");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->kind, Message::Kind::response);
  // A null result is still a result: the message counts as a successful response, with no error
  // set.
  EXPECT_TRUE(result->result.is_null());
  EXPECT_FALSE(result->error);

  auto error = decode_message(R"({"jsonrpc":"2.0","id":4,"error":{"code":-32801,"message":"modified"}})");
  ASSERT_TRUE(error.ok());
  ASSERT_TRUE(error->error);
  EXPECT_EQ(error->error->code, kContentModified);
  EXPECT_EQ(error->error->message, "modified");
}

TEST(DecodeMessage, RefusesWhatIsNoMessage) {
  // Among these, {"id":1} has neither method, result nor error, and an id must not be an object.
  // In the UTF-8 case \xc3 opens a two-byte character, but \x28 cannot continue it.
  for (const char* body : {"", "{", "[1,2]", "42", R"({"jsonrpc":"2.0"})", R"({"id":1})", R"({"method":7})",
                           R"({"id":{"a":1},"method":"m"})", "\xff\xfe{}",
                           // a string that is not UTF-8, a second value
                           "{\"id\":1,\"result\":\"\xc3\x28\"}", R"({"id":1,"result":1} {})"})
    EXPECT_FALSE(decode_message(body).ok()) << body;
}

TEST(DecodeMessage, NestingPastTheLimitIsRefusedAndUpToItRead) {
  // The outer object is a level of its own, so kMaxDepth - 1 arrays reach the limit exactly.
  const auto nested = [](int depth) {
    return R"({"id":1,"result":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  EXPECT_TRUE(decode_message(nested(JsonDocument::kMaxDepth - 1)).ok());
  // At a million levels a reader that recursed without a limit could run out of stack; this has to
  // come back as an ordinary error.
  const auto deep = decode_message(nested(1'000'000));
  ASSERT_FALSE(deep.ok());
  EXPECT_NE(deep.error().message.find("nested deeper"), std::string::npos) << deep.error().message;
}

// A message travels from the reader's thread to the GUI's: its views must
// outlive the message they were decoded with.
TEST(DecodeMessage, ACopyKeepsTheViewsReadable) {
  // Declared outside the block so that it outlives m. When the label is read the decoded message
  // is gone, so the copy has to keep the document alive itself.
  std::optional<Message> copy;
  {
    auto m = decode_message(R"({"jsonrpc":"2.0","id":5,"result":{"items":[{"label":"printf"}]}})");
    ASSERT_TRUE(m.ok());
    copy = *m;
  }
  EXPECT_EQ(copy->result["items"][std::size_t{0}]["label"].string_view(), "printf");
}

TEST(JsonView, WrongTypesAndMissingPartsGiveTheFallback) {
  const auto doc = JsonDocument::parse(R"({"n": -3, "big": 18446744073709551615, "s": "x", "a": [1, "two"], "o": {}})");
  ASSERT_TRUE(doc.ok());
  const JsonView v = doc->root();
  // The fallback's type decides what is asked for, so the same n is -3 as an int, 7 as a size and
  // "none" as a string.
  EXPECT_EQ(v.value("n", 7), -3);
  EXPECT_EQ(v.value("n", std::size_t{7}), 7u);  // negative is no size
  EXPECT_EQ(v.value("big", 7), 7);              // past int
  // This is the largest 64-bit unsigned value, which a detour through a signed or floating type
  // would not keep.
  EXPECT_EQ(v["big"].unsigned_integer(), 18446744073709551615u);
  EXPECT_EQ(v.value("s", 7), 7);
  EXPECT_EQ(v.value("n", "none"), "none");
  // Looking into something absent gives absent again, so a chain of lookups needs no check at each
  // step.
  EXPECT_TRUE(v["missing"]["deeper"][std::size_t{3}].absent());
  EXPECT_TRUE(v["a"][std::size_t{2}].absent());
  EXPECT_TRUE(v["s"]["key"].absent());
  std::vector<std::string> seen;
  for (const JsonView e : v["a"]) seen.push_back(e.dump());
  for (const JsonView e : v["o"]) seen.push_back(e.dump());  // an object has no elements
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "\"two\""}));
  EXPECT_EQ(v.to_json(), Json::parse(R"({"n": -3, "big": 18446744073709551615, "s": "x", "a": [1, "two"], "o": {}})"));
}

// Encoding is checked through the decoder, not against fixed text, so the order of the fields does
// not matter. It covers a numeric id on a request and a string id on an error.
TEST(EncodeMessage, RoundTripsThroughTheDecoder) {
  auto back = decode_message(encode_request(9, "textDocument/hover", {{"position", {{"line", 1}}}}));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->kind, Message::Kind::request);
  EXPECT_EQ(back->id, 9);
  EXPECT_EQ(back->params["position"]["line"].integer(), 1);
  auto err = decode_message(encode_error_response("abc", kMethodNotFound, "no"));
  ASSERT_TRUE(err.ok());
  EXPECT_EQ(err->id, "abc");
  EXPECT_EQ(err->error->code, kMethodNotFound);
}

}  // namespace
}  // namespace oak::lsp
