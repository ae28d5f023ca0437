/*
 * Cuts a text from left to right, moving each cut forward past the UTF-8 continuation bytes it
 * lands on.
 */
#include "answer_pieces.hpp"

#include <algorithm>

namespace oak::model_server {
namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::vector<std::string> answer_pieces(std::string_view text, std::size_t piece_size) {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  while (begin < text.size()) {
    // With a size of 2, "aéb" (4 bytes) gives "aé" and "b".
    std::size_t end = piece_size == 0 ? text.size() : std::min(text.size(), begin + piece_size);
    while (end < text.size() && is_continuation_byte(text[end])) ++end;
    pieces.emplace_back(text.substr(begin, end - begin));
    begin = end;
  }
  return pieces;
}

}  // namespace oak::model_server
