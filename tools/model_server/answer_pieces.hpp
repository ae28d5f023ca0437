#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace oak::model_server {

// `text` cut into pieces of `piece_size` bytes, each sent on its own; a cut
// never falls inside a UTF-8 character, so a piece may be a little longer.
// 0 means one piece. No pieces for an empty text.
std::vector<std::string> answer_pieces(std::string_view text, std::size_t piece_size);

}  // namespace oak::model_server
