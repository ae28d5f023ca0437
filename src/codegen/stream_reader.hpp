#pragma once

#include <string>
#include <string_view>

namespace oak {

// Reads one piece of the model's stream reply: the piece is decoded as UTF-8
// on its own (invalid sequences become U+FFFD), cut into lines at LF (a CR
// right before the LF goes with it), and the payload of every "data:" line
// other than the "__DOWNLOAD__" marker is appended to `gathered` as it is,
// with nothing between payloads. A line cut between two pieces is read as two
// lines, so only its first part can carry a payload.
void read_stream_piece(std::string_view piece, std::string& gathered);

}  // namespace oak
