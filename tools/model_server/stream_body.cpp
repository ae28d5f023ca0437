/*
 * Rewrites line breaks before cutting the answer into pieces, so a cut can't fall between a CR and
 * its LF.
 */
#include "stream_body.hpp"

#include "answer_pieces.hpp"

namespace oak::model_server {
namespace {

std::string line_breaks_as_cr(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips the CR of a CR LF pair, leaving its LF to become the one CR: "a\r\nb" gives "a\rb".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\n' ? '\r' : text[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> stream_lines(std::string_view answer, std::size_t piece_size) {
  std::vector<std::string> lines;
  for (const std::string& piece : answer_pieces(line_breaks_as_cr(answer), piece_size))
    lines.push_back("data:" + piece + "\r\n");
  lines.push_back("data:__DOWNLOAD__\r\n");
  return lines;
}

}  // namespace oak::model_server
