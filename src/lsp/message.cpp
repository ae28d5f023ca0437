/*
 * Translates between JSON-RPC bodies and the client's types. decode_message() tells the kinds
 * apart by which members are there: a method with an id is a request, a method alone a
 * notification, an id alone a response. The encode functions build compact bodies; the transport
 * framing is added by the caller.
 */
#include "lsp/message.hpp"

namespace oak::lsp {
namespace {

// An id such as 2.5 is refused.
bool usable_id(JsonView id) { return id.is_number_integer() || id.is_string(); }

// The replace handler puts U+FFFD for invalid UTF-8, where the default would throw.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

Result<Message> decode_message(std::string_view body) {
  auto parsed = JsonDocument::parse(body);
  if (!parsed) return Error{"Invalid JSON: " + parsed.error().message};
  const JsonView j = parsed->root();
  if (!j.is_object()) return Error{"A message that is not a JSON object"};
  Message m;
  // This moves the shared pointer, not the parsed tree, so `j` and the views taken from it stay
  // valid.
  m.document = std::move(*parsed);
  const JsonView id = j["id"];
  const JsonView method = j["method"];
  if (!method.absent()) {
    if (!method.is_string()) return Error{"A method that is not a string"};
    m.method = method.string();
    m.params = j["params"];
    if (!id.is_null()) {
      if (!usable_id(id)) return Error{"A request id that is neither a number nor a string"};
      m.kind = Message::Kind::request;
      m.id = id.to_json();
    } else {
      m.kind = Message::Kind::notification;
    }
    return m;
  }
  // Absent, not null: a response whose id is null still passes.
  if (id.absent()) return Error{"A message with neither a method nor an id"};
  m.kind = Message::Kind::response;
  m.id = id.to_json();
  // A null `error` counts as none, while a null `result` is a proper answer.
  if (const JsonView error = j["error"]; !error.is_null()) {
    m.error = ResponseError{error.value("code", 0), error.value("message", "")};
  } else if (const JsonView result = j["result"]; !result.absent()) {
    m.result = result;
  } else {
    return Error{"A response with neither a result nor an error"};
  }
  return m;
}

std::string encode_request(std::int64_t id, std::string_view method, const Json& params) {
  Json j{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  // Null stands for "no params", and the member is then left out.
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
