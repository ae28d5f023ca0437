#include "lsp/message.hpp"

#include <gtest/gtest.h>

namespace oak::lsp {
namespace {

TEST(DecodeMessage, TellsRequestsNotificationsAndResponsesApart) {
  auto request = decode_message(R"({"jsonrpc":"2.0","id":"x1","method":"workspace/configuration","params":{"items":[]}})");
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->kind, Message::Kind::request);
  EXPECT_EQ(request->id, "x1");
  EXPECT_EQ(request->method, "workspace/configuration");

  auto note = decode_message(R"({"jsonrpc":"2.0","method":"$/progress","params":{"token":1}})");
  ASSERT_TRUE(note.ok());
  EXPECT_EQ(note->kind, Message::Kind::notification);
  EXPECT_EQ(note->params["token"], 1);

  auto result = decode_message(R"({"jsonrpc":"2.0","id":3,"result":null})");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->kind, Message::Kind::response);
  EXPECT_TRUE(result->result.is_null());
  EXPECT_FALSE(result->error);

  auto error = decode_message(R"({"jsonrpc":"2.0","id":4,"error":{"code":-32801,"message":"modified"}})");
  ASSERT_TRUE(error.ok());
  ASSERT_TRUE(error->error);
  EXPECT_EQ(error->error->code, kContentModified);
  EXPECT_EQ(error->error->message, "modified");
}

TEST(DecodeMessage, RefusesWhatIsNoMessage) {
  for (const char* body : {"", "{", "[1,2]", "42", R"({"jsonrpc":"2.0"})", R"({"id":1})", R"({"method":7})",
                           R"({"id":{"a":1},"method":"m"})", "\xff\xfe{}"})
    EXPECT_FALSE(decode_message(body).ok()) << body;
}

TEST(EncodeMessage, RoundTripsThroughTheDecoder) {
  auto back = decode_message(encode_request(9, "textDocument/hover", {{"position", {{"line", 1}}}}));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->kind, Message::Kind::request);
  EXPECT_EQ(back->id, 9);
  EXPECT_EQ(back->params["position"]["line"], 1);
  auto err = decode_message(encode_error_response("abc", kMethodNotFound, "no"));
  ASSERT_TRUE(err.ok());
  EXPECT_EQ(err->id, "abc");
  EXPECT_EQ(err->error->code, kMethodNotFound);
}

}  // namespace
}  // namespace oak::lsp
