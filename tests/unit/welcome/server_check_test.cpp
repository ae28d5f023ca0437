// What the welcome says about the model server, asked for real: the
// loopback model server of the tests in each protocol, and a port where
// nothing listens.
#include "welcome/server_check.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/model_server.hpp"

namespace oak::welcome {
namespace {

using testing::ModelServer;

// A loopback port that was free a moment ago and has no listener now.
std::string closed_port_url() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, which asks the system to pick a free one in bind().
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Reads back the port the system picked. The socket is never put into listening, so nothing
  // accepts connections on it.
  EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ::close(fd);
  // sin_port is in network byte order and has to be turned round before it is printed.
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

Settings settings_for(const std::string& url, const std::string& protocol, const std::string& model) {
  Settings settings;
  settings.model_server_url = url;
  settings.model_server_protocol = protocol;
  settings.model = model;
  // Limits how long an attempt to connect may take, so that a server that stays silent does not
  // hold up the tests for long.
  settings.connect_timeout_seconds = 5;
  return settings;
}

TEST(ServerCheck, SaysWhetherTheServerAnswersAndWhetherItIsTheDemo) {
  // The count in the line follows the model list, with "model" in the singular for one, and the
  // oakbench row expects no count at all. The demo row speaks the same protocol as the first one
  // and differs in its model name and its empty list.
  const struct {
    const char* protocol;
    std::vector<std::string> models;
    const char* model;
    ServerCheck::State state;
    const char* line_ends;
  } cases[] = {
      {"openai", {"qwen-coder", "tiny"}, "qwen-coder", ServerCheck::State::answering, ": answering, 2 models"},
      {"ollama", {"qwen-coder"}, "qwen-coder", ServerCheck::State::answering, ": answering, 1 model"},
      {"oakbench", {}, "", ServerCheck::State::answering, "(oakbench): answering"},
      {"openai", {}, "oakbench-demo", ServerCheck::State::demo,
       "It answers with a few example programs (an LED blink, a counter, hello world)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + " " + c.model);
    ModelServer server({.protocol = c.protocol, .models = c.models});
    const ServerCheck check = check_model_server(settings_for(server.url(), c.protocol, c.model), "/home/u/s.toml");
    EXPECT_EQ(check.state, c.state) << check.line;
    // Only the end of the line is fixed text. The address comes from server.url() at run time, so
    // it is looked for separately.
    EXPECT_TRUE(check.line.ends_with(c.line_ends)) << check.line;
    EXPECT_NE(check.line.find(server.url()), std::string::npos) << check.line;
    // The demo counts as answering, yet its user is still told how to set a real server. In the
    // other rows there is nothing to do, so the advice must be empty.
    if (c.state == ServerCheck::State::demo)
      EXPECT_EQ(check.fix, "For real code, set model_server_url (and model_server_protocol, model) in /home/u/s.toml.");
    else
      EXPECT_EQ(check.fix, "");
  }
}

TEST(ServerCheck, AServerThatIsDownIsNamedWithWhatToDo) {
  const std::string url = closed_port_url();
  for (const char* protocol : {"oakbench", "openai"}) {
    SCOPED_TRACE(protocol);
    // Even the demo's model: a demo that is not there is no demo.
    const ServerCheck check = check_model_server(settings_for(url, protocol, "oakbench-demo"), "/home/u/s.toml");
    EXPECT_EQ(check.state, ServerCheck::State::unreachable);
    // With position 0, rfind can match only at the very start, so this checks how the line begins.
    EXPECT_EQ(check.line.rfind("⚠️ Model server: " + url + " (" + protocol, 0), 0u) << check.line;
    // The reason after the colon is left out of the comparison; only the words leading up to it
    // are fixed.
    EXPECT_NE(check.line.find("does not answer: "), std::string::npos) << check.line;
    EXPECT_NE(check.fix.find("set model_server_url and model_server_protocol in /home/u/s.toml"), std::string::npos)
        << check.fix;
  }
}

TEST(ServerCheck, AServerThatSpeaksAnotherProtocolDoesNotCountAsAnswering) {
  // This server is up and accepts connections but is asked in the wrong protocol. The unreachable
  // state therefore means that no usable answer came, not just that nothing was listening.
  ModelServer server({.protocol = "oakbench"});
  const ServerCheck check = check_model_server(settings_for(server.url(), "openai", "qwen"), "");
  EXPECT_EQ(check.state, ServerCheck::State::unreachable) << check.line;
  EXPECT_NE(check.fix.find("in settings.toml"), std::string::npos) << check.fix;
}

TEST(ServerCheck, BeforeTheAnswerTheLineSaysItIsAsking) {
  // No server is started for this address. The expected line is made up of what the settings hold,
  // the address, the protocol and the model, and has a state of its own, so it cannot be taken for
  // a result.
  const ServerCheck check = unchecked_server(settings_for("http://10.0.0.5:8080", "openai", "qwen"));
  EXPECT_EQ(check.state, ServerCheck::State::checking);
  EXPECT_EQ(check.line, "Model server: http://10.0.0.5:8080 (openai, model qwen): asking…");
}

}  // namespace
}  // namespace oak::welcome
