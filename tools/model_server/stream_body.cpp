#include "stream_body.hpp"

namespace oak::model_server {
namespace {

std::string line_breaks_as_cr(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\n' ? '\r' : text[i];
  }
  return out;
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::vector<std::string> stream_lines(std::string_view answer, std::size_t piece_size) {
  const std::string text = line_breaks_as_cr(answer);
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = piece_size == 0 ? text.size() : std::min(text.size(), begin + piece_size);
    while (end < text.size() && is_continuation_byte(text[end])) ++end;
    lines.push_back("data:" + text.substr(begin, end - begin) + "\r\n");
    begin = end;
  }
  lines.push_back("data:__DOWNLOAD__\r\n");
  return lines;
}

}  // namespace oak::model_server
