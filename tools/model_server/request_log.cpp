/*
 * Appends one record per call, opening and closing the file each time, so earlier records are kept
 * and complete between requests.
 */
#include "request_log.hpp"

#include <fstream>

namespace oak::model_server {

void record_request(const Options& options, const Request& request, std::string_view prompt,
                    const nlohmann::json* body) {
  if (!options.record_file) return;
  nlohmann::json line{{"prompt", prompt}, {"path", request.target}, {"authorization", nullptr}};
  if (const auto authorization = request.header("authorization")) line["authorization"] = *authorization;
  if (body) line["body"] = *body;
  std::ofstream out(*options.record_file, std::ios::app | std::ios::binary);
  // Invalid UTF-8 in a prompt becomes U+FFFD instead of making dump throw.
  out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace oak::model_server
