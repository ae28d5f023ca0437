/*
 * Turns a request body into a ChatRequest: the body is parsed, the prompt is taken from its
 * messages, then the model is looked up in the given list. The first check that fails sets the
 * problem and ends the reading, but what was read before stays filled in, so a request with an
 * unknown model still carries its prompt.
 */
#include "chat_request.hpp"

#include <algorithm>

namespace oak::model_server {
namespace {

// A message's content: a string, or OpenAI's list of parts, whose text parts
// count.
std::string content_text(const nlohmann::json& content) {
  if (content.is_string()) return content.get<std::string>();
  std::string text;
  if (!content.is_array()) return text;
  for (const auto& part : content) {
    if (!part.is_object() || !part.contains("text") || !part["text"].is_string()) continue;
    if (!text.empty()) text += '\n';
    text += part["text"].get<std::string>();
  }
  return text;
}

std::string last_user_content(const nlohmann::json& messages) {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    // The json default, and comparing as json, keep a missing or non-string role from throwing; it
    // is just unequal to "user".
    if (it->is_object() && it->value("role", nlohmann::json()) == "user" && it->contains("content"))
      return content_text((*it)["content"]);
  }
  return {};
}

}  // namespace

ChatRequest read_chat_request(std::string_view body, const std::vector<std::string>& models) {
  ChatRequest request;
  request.body = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  // A discarded value is no valid JSON; null is.
  if (request.body.is_discarded()) request.body = nullptr;
  if (!request.body.is_object() || !request.body.contains("messages") || !request.body["messages"].is_array()) {
    request.problem = ChatProblem::NotChat;
    return request;
  }
  request.prompt = last_user_content(request.body["messages"]);
  if (!request.body.contains("model") || !request.body["model"].is_string()) {
    request.problem = ChatProblem::NoModel;
    return request;
  }
  request.model = request.body["model"].get<std::string>();
  if (std::find(models.begin(), models.end(), request.model) == models.end())
    request.problem = ChatProblem::UnknownModel;
  return request;
}

}  // namespace oak::model_server
