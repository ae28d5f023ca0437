#include "lsp/message.hpp"

namespace oak::lsp {
namespace {

bool usable_id(const Json& id) { return id.is_number_integer() || id.is_string(); }

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

Result<Message> decode_message(std::string_view body) {
  Json j = Json::parse(body.data(), body.data() + body.size(), nullptr, false);
  if (j.is_discarded()) return Error{"Invalid JSON"};
  if (!j.is_object()) return Error{"A message that is not a JSON object"};
  Message m;
  const auto id = j.find("id");
  const auto method = j.find("method");
  if (method != j.end()) {
    if (!method->is_string()) return Error{"A method that is not a string"};
    m.method = method->get<std::string>();
    if (const auto params = j.find("params"); params != j.end()) m.params = std::move(*params);
    if (id != j.end() && !id->is_null()) {
      if (!usable_id(*id)) return Error{"A request id that is neither a number nor a string"};
      m.kind = Message::Kind::request;
      m.id = std::move(*id);
    } else {
      m.kind = Message::Kind::notification;
    }
    return m;
  }
  if (id == j.end()) return Error{"A message with neither a method nor an id"};
  m.kind = Message::Kind::response;
  m.id = std::move(*id);
  if (const auto error = j.find("error"); error != j.end() && !error->is_null()) {
    ResponseError e;
    if (error->is_object()) {
      if (const auto code = error->find("code"); code != error->end() && code->is_number_integer())
        e.code = code->get<int>();
      if (const auto text = error->find("message"); text != error->end() && text->is_string())
        e.message = text->get<std::string>();
    }
    m.error = std::move(e);
  } else if (const auto result = j.find("result"); result != j.end()) {
    m.result = std::move(*result);
  } else {
    return Error{"A response with neither a result nor an error"};
  }
  return m;
}

std::string encode_request(std::int64_t id, std::string_view method, const Json& params) {
  Json j{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  if (!params.is_null()) j["params"] = params;
  return dump(j);
}

std::string encode_notification(std::string_view method, const Json& params) {
  Json j{{"jsonrpc", "2.0"}, {"method", method}};
  if (!params.is_null()) j["params"] = params;
  return dump(j);
}

std::string encode_response(const Json& id, const Json& result) {
  return dump(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

std::string encode_error_response(const Json& id, int code, std::string_view message) {
  return dump(Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

}  // namespace oak::lsp
