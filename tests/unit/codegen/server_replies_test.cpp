// Replies the example model server does not send: a reset after a whole
// answer, a redirect, a header too large to read, an error body that echoes
// the request's key.
#include <gtest/gtest.h>

#include "support/model_server.hpp"
#include "unit/codegen/codegen_fixture.hpp"
#include "unit/codegen/scripted_server.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

using testing::ScriptedServer;
using testing::chunked_reply;
using testing::read_file;
using testing::write_file;

const std::string kUserFile = "// the user's own program\nfn main() {}\n";

// A whole answer in each protocol's framing, the end marker included.
std::string whole_body(const std::string& protocol) {
  if (protocol == "openai")
    return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"```rust\\nfn main() {}\\n```\"},"
           "\"finish_reason\":null}]}\n\n"
           "data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n";
  if (protocol == "ollama")
    return "{\"message\":{\"content\":\"```rust\\nfn main() {}\\n```\"},\"done\":false}\n"
           "{\"message\":{\"content\":\"\"},\"done\":true,\"done_reason\":\"stop\"}\n";
  return "data:```rust\rfn main() {}\r```\ndata:__DOWNLOAD__\n";
}

class EachProtocolReply : public CodegenRequest, public ::testing::WithParamInterface<std::string> {
 protected:
  Settings settings_for(const ScriptedServer& server) {
    return CodegenRequest::settings_for(server.url(), 20, GetParam());
  }
};

class ChatProtocolReply : public EachProtocolReply {};

// The end marker was read; what the connection does afterwards is not the answer's.
TEST_P(ChatProtocolReply, WholeAnswerFollowedByAResetIsWhole) {
  ScriptedServer server([&](const std::string&) {
    return ScriptedServer::Reply{chunked_reply("200 OK", whole_body(GetParam()), /*ended=*/false), /*reset=*/true};
  });
  write_file(main_rs, kUserFile);
  start(settings_for(server), "print nothing");
  finish();
  EXPECT_EQ(app->status.get(), "✅ Code written to " + path_display(main_rs));
  EXPECT_EQ(read_file(main_rs), "fn main() {}");
}

TEST_P(EachProtocolReply, RedirectIsNamedAndNeverTakenAsTheAnswer) {
  // The moved body would make a good answer: it must not be read as one.
  const std::string body = whole_body(GetParam());
  ScriptedServer server([&](const std::string&) {
    return ScriptedServer::Reply{"HTTP/1.1 301 Moved Permanently\r\nLocation: http://192.168.1.20:8080/\r\n"
                                 "Content-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body};
  });
  write_file(main_rs, kUserFile);
  start(settings_for(server), "print nothing");
  finish();
  EXPECT_EQ(app->status.get(),
            "❌ The model server redirected to http://192.168.1.20:8080/; set model_server_url to the new address");
  EXPECT_EQ(read_file(main_rs), kUserFile);
}

TEST_P(EachProtocolReply, HugeHeaderIsNamed) {
  ScriptedServer server([](const std::string&) {
    return ScriptedServer::Reply{"HTTP/1.1 200 OK\r\nX-Filler: " + std::string(1 << 20, 'a') + "\r\n\r\n"};
  });
  write_file(main_rs, kUserFile);
  start(settings_for(server), "print nothing");
  finish();
  EXPECT_EQ(app->status.get(), "❌ Model server request failed: the model server sent a header larger than 100 KB");
  EXPECT_EQ(read_file(main_rs), kUserFile);
}

INSTANTIATE_TEST_SUITE_P(Protocols, EachProtocolReply, ::testing::Values("oakbench", "openai", "ollama"));
// The default protocol has no end marker: its answer ends only with its body.
INSTANTIATE_TEST_SUITE_P(Protocols, ChatProtocolReply, ::testing::Values("openai", "ollama"));

std::string header_value(const std::string& request, const std::string& name) {
  const std::size_t at = request.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  const std::size_t from = at + name.size() + 4;
  return request.substr(from, request.find("\r\n", from) - from);
}

TEST_F(CodegenRequest, KeyEchoedInAnErrorIsMasked) {
  const std::string key = "sk-test-VERY-SECRET-4711";
  ScriptedServer server([](const std::string& request) {
    const std::string body =
        "{\"error\":{\"message\":\"invalid credentials: " + header_value(request, "Authorization") + "\"}}";
    return ScriptedServer::Reply{"HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body};
  });
  Settings settings = settings_for(server.url(), 20, "openai");
  settings.api_key = key;
  start(settings, "anything");
  finish();
  EXPECT_EQ(app->status.get(), "❌ Model server answered 401 Unauthorized: invalid credentials: Bearer ••••");
}

}  // namespace
}  // namespace oak
