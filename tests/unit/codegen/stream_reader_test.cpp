/*
 * Feeds lists of text pieces to read_stream_piece, one call per piece, and compares what gathers
 * in a string shared by those calls. The string is the one thing passed from call to call, and the
 * cases with a cut line show that a line begun in one piece is not finished by the next: the rest
 * lacks its field name and is dropped.
 */
#include "codegen/stream_reader.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace oak {
namespace {

// U+FFFD in UTF-8. A cut "\xC3" at a piece's end becomes one of these, since its second byte comes
// too late to join it.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Case {
  // Becomes part of the test's name, so it must be unique and use just letters, digits and
  // underscores.
  std::string name;
  std::vector<std::string> pieces;
  std::string gathered;
};

class StreamReader : public ::testing::TestWithParam<Case> {};

TEST_P(StreamReader, GathersThePayloadsOfEveryPiece) {
  std::string gathered;
  for (const std::string& piece : GetParam().pieces) read_stream_piece(piece, gathered);
  EXPECT_EQ(gathered, GetParam().gathered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamReader,
    ::testing::Values(
        Case{"comment_blank_and_marker",
             {"data:fn main() {\ndata:    loop {}\n: keep-alive\n\ndata:}\ndata:__DOWNLOAD__\n"},
             "fn main() {    loop {}}"},
        Case{"blank_after_colon_is_payload", {"data: x\n"}, " x"},
        Case{"exact_field_name_adds_nothing", {"data:\ndata:y\n"}, "y"},
        Case{"blank_before_field_name", {" data:x\n"}, ""},
        Case{"field_name_in_capitals", {"DATA:x\nData:y\n"}, ""},
        Case{"marker_with_trailing_blank", {"data:__DOWNLOAD__ \n"}, "__DOWNLOAD__ "},
        Case{"crlf_like_lf", {"data:a\r\ndata:b\r\n: c\r\n\r\n"}, "ab"},
        Case{"last_line_without_lf", {"data:a\ndata:end"}, "aend"},
        Case{"line_split_between_pieces", {"data:a", "b\n"}, "a"},
        Case{"field_name_split_between_pieces", {"da", "ta:x\n"}, ""},
        Case{"character_split_between_pieces", {"data:\xC3", "\xA9\n"}, std::string(kReplacement)},
        Case{"invalid_bytes", {"data:a\xFF" "b\n"}, "a" + std::string(kReplacement) + "b"},
        // Only a CR right before an LF of the same piece is dropped; others are
        // payload, which is how answers keep their line breaks.
        Case{"inner_cr_kept", {"data:a\rb\n"}, "a\rb"},
        Case{"cr_before_crlf_kept", {"data:x\r\r\ndata:\r\r\n"}, "x\r\r"},
        Case{"cr_at_piece_end_kept", {"data:a\r", "\ndata:b\n"}, "a\rb"},
        Case{"empty_piece", {"data:a\n", "", "data:b\n"}, "ab"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Starting from a filled string shows that payloads are appended, not assigned.
TEST(StreamReaderAppend, KeepsWhatWasGatheredBefore) {
  std::string gathered = "before ";
  read_stream_piece("data:after\n", gathered);
  EXPECT_EQ(gathered, "before after");
}

}  // namespace
}  // namespace oak
