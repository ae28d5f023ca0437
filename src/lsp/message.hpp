#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lsp/json_view.hpp"
#include "util/result.hpp"

namespace oak::lsp {

// JSON-RPC error codes the client sends or looks for.
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kRequestCancelled = -32800;
inline constexpr int kContentModified = -32801;

struct ResponseError {
  int code = 0;
  std::string message;
};

// One JSON-RPC message, as read from a server. Copies share the document
// the views look into.
struct Message {
  enum class Kind { request, notification, response } kind = Kind::notification;
  Json id;             // request and response: a number or a string
  std::string method;  // request and notification
  JsonDocument document;
  JsonView params;  // request and notification; absent when not sent
  JsonView result;  // response without error
  std::optional<ResponseError> error;
};

// The message in `body`; an error value (never an exception) for invalid
// JSON or a shape JSON-RPC does not have.
Result<Message> decode_message(std::string_view body);

// Bodies of the client's own messages.
std::string encode_request(std::int64_t id, std::string_view method, const Json& params);
std::string encode_notification(std::string_view method, const Json& params);
std::string encode_response(const Json& id, const Json& result);
std::string encode_error_response(const Json& id, int code, std::string_view message);

}  // namespace oak::lsp
