#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "editor/line_index.hpp"

namespace oak::lsp {

// How a server counts characters within a line: the client asks for UTF-8
// (bytes, as the editor counts) and takes UTF-16 code units otherwise.
enum class Encoding { utf8, utf16 };

struct Position {
  std::size_t line = 0;
  std::size_t character = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Range {
  Position start;
  Position end;
  friend bool operator==(const Range&, const Range&) = default;
};

// The position of byte `offset` of `text` (whose lines `lines` holds). An
// offset inside a UTF-8 sequence counts as the sequence's start.
Position to_position(std::string_view text, const editor::LineIndex& lines, std::size_t offset, Encoding encoding);

// The byte offset of `position`; a line past the end is the end of the
// text and a character past the line's end is that end, as the protocol
// asks. A UTF-16 position between the halves of a surrogate pair is the
// character's start.
std::size_t to_offset(std::string_view text, const editor::LineIndex& lines, Position position, Encoding encoding);

// "file:///a%20b/c.rs" for /a b/c.rs; the path is made absolute first.
std::string path_to_uri(const std::filesystem::path& path);
// None for anything but a file URI.
std::optional<std::filesystem::path> uri_to_path(std::string_view uri);

}  // namespace oak::lsp
