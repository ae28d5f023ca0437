#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace oak::model_server {

// The lines of a stream reply for `answer`, each one piece to be sent on its
// own: the answer cut into pieces of `piece_size` bytes (never inside a UTF-8
// character; 0 means one piece), each sent as "data:" + piece + CR LF, then
// the "data:__DOWNLOAD__" marker.
//
// The client joins payloads with nothing between them and a payload cannot
// hold an LF, so an answer's line break (LF or CR LF) travels as a single CR
// inside the payload. Every line ends in CR LF, so a payload that ends with
// such a CR keeps it: the client drops only the CR right before the LF.
std::vector<std::string> stream_lines(std::string_view answer, std::size_t piece_size);

}  // namespace oak::model_server
