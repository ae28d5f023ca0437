#pragma once

#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "options.hpp"

namespace oak::model_server {

// What the connections of one server share. The server runs on one thread,
// so no lock is needed.
struct ServerState {
  Options options;
  std::vector<std::string> fixed_answers;  // from --answer-file, in order
  mutable std::size_t answered = 0;        // prompts answered so far
  std::string last_prompt;                  // oakbench: the stream answers the last POST
  bool prompt_connection_open = false;      // --needs-prompt-connection: the POST's client is still there
};

// The answer to `prompt`: the --answer-file text, or the demo's.
std::string answer_for(const ServerState& state, std::string_view prompt);

}  // namespace oak::model_server
