#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/undo_history.hpp"
#include "util/result.hpp"

namespace oak::editor {
class EditorModel;
}

namespace oak::lsp {

// What a server's `character` counts: bytes when it agreed to UTF-8, else
// UTF-16 code units.
enum class PositionEncoding { utf8, utf16 };

struct Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
  friend bool operator==(const Position&, const Position&) = default;
};
struct Range {
  Position start;
  Position end;
  friend bool operator==(const Range&, const Range&) = default;
};
struct TextEdit {
  Range range;
  std::string new_text;
};

// Line starts of one text, where LF, CR LF and a lone CR each end a line;
// converts between byte offsets and a server's positions.
class PositionMap {
 public:
  PositionMap(std::string_view text, PositionEncoding encoding);

  // A character beyond its line's end means the line's end, a line beyond
  // the last the end of the text; a place inside a character its start.
  std::size_t offset_of(Position position) const;
  Position position_of(std::size_t offset) const;

 private:
  std::string_view line_content(std::size_t line) const;

  std::string_view text_;
  PositionEncoding encoding_;
  std::vector<std::size_t> starts_;
};

// One edit in bytes of the text it applies to.
struct ByteEdit {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;
};

// The edits in bytes, in text order (inserts at one place keep the order
// the server gave); edits that overlap are refused.
Result<std::vector<ByteEdit>> to_byte_edits(std::string_view text, const std::vector<TextEdit>& edits,
                                            PositionEncoding encoding);
std::string apply_byte_edits(std::string_view text, const std::vector<ByteEdit>& sorted);
// Where `offset` of the text before lands after the edits; a place inside
// a replaced range goes to the end of its replacement.
std::size_t map_offset(std::size_t offset, const std::vector<ByteEdit>& sorted);

// Applies sorted edits to the buffer as one undo step. The selection goes
// to `after` (in the new text) when given, else follows the edits.
void apply_to_model(editor::EditorModel& model, const std::vector<ByteEdit>& sorted,
                    std::optional<editor::Selection> after = std::nullopt);

}  // namespace oak::lsp
