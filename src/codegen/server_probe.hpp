#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "codegen/http_session.hpp"
#include "codegen/model_backend.hpp"

namespace oak {

// What one protocol's endpoint answered when asked.
struct ProtocolFinding {
  ModelProtocol protocol = ModelProtocol::oakbench;
  std::string path;  // "/prompt", "/v1/models", "/api/tags"
  bool answered = false;  // a reply's head arrived
  long status = 0;
  bool speaks = false;
  std::vector<std::string> models;  // what the listing named (openai, ollama)
  // Why it does not speak, in a few words ("the reply is not a model list",
  // or the transfer library's error when nothing answered).
  std::string why;
  std::string body;  // the start of a refusing reply's body, as sent
  std::error_code failure;  // why nothing answered (HttpErrc)
};

// Which protocols a model server speaks, asked of all three in turn.
struct ServerProbe {
  std::string url;
  ModelProtocol current = ModelProtocol::oakbench;
  std::vector<ProtocolFinding> findings;  // oakbench, openai, ollama

  const ProtocolFinding* finding(ModelProtocol protocol) const;
  // Some endpoint answered at all.
  bool reachable() const;
  // The protocol to switch to, when the current one is not spoken and another is.
  std::optional<ModelProtocol> suggestion() const;
  // One plain sentence: what was found, or what is wrong and what to try.
  std::string headline() const;
  // The body of the current protocol's refusal, shown after the headline.
  std::string raw_reply() const;
};

std::string_view protocol_name(ModelProtocol protocol);

// "llama.cpp-compatible server, 2 models"
std::string server_description(const ProtocolFinding& finding);

// Asks `url` (the model_server_url; a trailing "/v1" is the same server)
// which protocols it speaks: GET /v1/models, GET /api/tags, and a POST of an
// empty object to /prompt, which no oakbench server takes for a prompt.
ServerProbe probe_server(HttpSession& http, std::string_view url, ModelProtocol current, const std::string& api_key);

}  // namespace oak
