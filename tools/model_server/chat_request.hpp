#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oak::model_server {

enum class ChatProblem {
  NotChat,       // not JSON, or no "messages" array
  NoModel,       // no "model" string
  UnknownModel,  // not one of the server's models
};

// A chat request's body as the openai and ollama protocols share it:
// {"model": ..., "messages": [{"role": ..., "content": ...}...], ...}.
struct ChatRequest {
  nlohmann::json body;  // null when the body is not JSON
  std::string model;
  std::string prompt;  // the content of the last "user" message, "" when none
  std::optional<ChatProblem> problem;
};

ChatRequest read_chat_request(std::string_view body, const std::vector<std::string>& models);

}  // namespace oak::model_server
