#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "http_request.hpp"
#include "options.hpp"

namespace oak::model_server {

// Appends one JSON line to the --record file, if there is one: "prompt",
// "path", "authorization" (the header's value or null) and, when given,
// "body" (the request's JSON).
void record_request(const Options& options, const Request& request, std::string_view prompt,
                    const nlohmann::json* body = nullptr);

}  // namespace oak::model_server
