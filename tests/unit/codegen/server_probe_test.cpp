// "🔌 Test connection" against the loopback server in each protocol.
#include "codegen/server_probe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "codegen/codegen_actions.hpp"
#include "support/model_server.hpp"
#include "util/run_queue.hpp"

namespace oak {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::ModelServer;
using testing::ModelServerOptions;

ServerProbe probe(const std::string& url, ModelProtocol current) {
  HttpSession http({5, 5, {}});
  return probe_server(http, url, current, "");
}

struct ProbeCase {
  const char* name;
  const char* server_protocol;
  ModelProtocol current;
  const char* headline;
  std::optional<ModelProtocol> suggestion;
};

class ProbeEachServer : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeEachServer, SaysWhatTheServerSpeaksAndWhatToTry) {
  const ProbeCase& c = GetParam();
  ModelServerOptions options;
  options.protocol = c.server_protocol;
  options.models = {"qwen-coder", "tiny"};
  ModelServer server(options);
  const ServerProbe found = probe(server.url(), c.current);
  EXPECT_EQ(found.headline(), c.headline);
  EXPECT_EQ(found.suggestion(), c.suggestion);
  EXPECT_TRUE(found.reachable());
  // Exactly the server's own protocol answers.
  for (const ProtocolFinding& f : found.findings) {
    EXPECT_EQ(f.speaks, protocol_name(f.protocol) == c.server_protocol) << f.path;
    EXPECT_TRUE(f.answered) << f.path;
  }
  const std::string server_protocol = c.server_protocol;
  if (server_protocol != "oakbench") {
    const auto* own = found.finding(*parse_model_protocol(server_protocol));
    ASSERT_NE(own, nullptr);
    EXPECT_THAT(own->models, ElementsAre("qwen-coder", "tiny"));
  }
  EXPECT_TRUE(server.prompts().empty()) << "a test of the connection is no prompt";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ProbeEachServer,
    ::testing::Values(
        ProbeCase{"oakbench_as_oakbench", "oakbench", ModelProtocol::oakbench, "✅ oakbench-protocol server",
                  std::nullopt},
        ProbeCase{"openai_as_openai", "openai", ModelProtocol::openai, "✅ llama.cpp-compatible server, 2 models",
                  std::nullopt},
        ProbeCase{"ollama_as_ollama", "ollama", ModelProtocol::ollama, "✅ Ollama server, 2 models", std::nullopt},
        ProbeCase{"openai_as_oakbench", "openai", ModelProtocol::oakbench,
                  "❌ The server answered 404 to /prompt: it does not speak the oakbench protocol — try openai",
                  ModelProtocol::openai},
        ProbeCase{"ollama_as_openai", "ollama", ModelProtocol::openai,
                  "❌ The server answered 404 to /v1/models: it does not speak the openai protocol — try ollama",
                  ModelProtocol::ollama},
        ProbeCase{"oakbench_as_ollama", "oakbench", ModelProtocol::ollama,
                  "❌ The server answered 404 to /api/tags: it does not speak the ollama protocol — try oakbench",
                  ModelProtocol::oakbench}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerProbe, TheRawReplyComesOnlyAfterThePlainSentence) {
  ModelServerOptions options;
  options.protocol = "openai";
  ModelServer server(options);
  const ServerProbe found = probe(server.url(), ModelProtocol::oakbench);
  EXPECT_THAT(found.headline(), Not(HasSubstr("no such endpoint")));
  EXPECT_THAT(found.raw_reply(), HasSubstr("no such endpoint")) << "the server's own words, kept for the curious";
}

TEST(ServerProbe, AUrlEndingInV1NamesTheSameServer) {
  ModelServerOptions options;
  options.protocol = "openai";
  options.models = {"only"};
  ModelServer server(options);
  EXPECT_EQ(probe(server.url() + "/v1/", ModelProtocol::openai).headline(), "✅ llama.cpp-compatible server, 1 model");
}

TEST(ServerProbe, AServerThatIsDownSaysSo) {
  const std::string url = "http://127.0.0.1:" + std::to_string(testing::unused_loopback_port());
  const ServerProbe found = probe(url, ModelProtocol::oakbench);
  EXPECT_FALSE(found.reachable());
  EXPECT_THAT(found.headline(), StartsWith("❌ No server answers at " + url + ": "));
  EXPECT_FALSE(found.suggestion());
  EXPECT_EQ(found.findings.size(), 3u);
}

TEST(ServerProbe, RunsAsAJobAndItsOutcomeArrives) {
  ModelServerOptions options;
  options.protocol = "ollama";
  ModelServer server(options);
  RunQueue queue;
  JobRunner jobs(queue);
  CodegenState state;
  Settings settings;
  settings.model_server_url = server.url();
  settings.model_server_protocol = "oakbench";
  codegen::test_connection(jobs, state, settings);
  ASSERT_TRUE(state.probe);
  ASSERT_TRUE(testing::wait_while([&] { return !state.probe->finished(); }));
  const auto outcome = state.probe->outcome();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->suggestion(), ModelProtocol::ollama);
  EXPECT_THAT(outcome->headline(), HasSubstr("try ollama"));
}

}  // namespace
}  // namespace oak
