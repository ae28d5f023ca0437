#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/undo_history.hpp"
#include "lsp/json_view.hpp"
#include "lsp/position.hpp"
#include "util/result.hpp"

namespace oak::editor {
class EditorModel;
}

namespace oak::lsp {

struct TextEdit {
  Range range;
  std::string new_text;
};

// A position and a range of a server's answer; none when malformed.
std::optional<Position> parse_position(JsonView j);
std::optional<Range> parse_range(JsonView j);
// An edit of a server's answer ({range, newText}); `range_key` names the
// range ("insert" of an insert-or-replace edit).
std::optional<TextEdit> parse_text_edit(JsonView j, std::string_view range_key = "range");

// One edit in bytes of the text it applies to.
struct ByteEdit {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;
};

// The edits in bytes, in text order (inserts at one place keep the order
// the server gave); edits that overlap are refused.
Result<std::vector<ByteEdit>> to_byte_edits(std::string_view text, const std::vector<TextEdit>& edits,
                                            Encoding encoding);
std::string apply_byte_edits(std::string_view text, const std::vector<ByteEdit>& sorted);
// Where `offset` of the text before lands after the edits; a place inside
// a replaced range goes to the end of its replacement.
std::size_t map_offset(std::size_t offset, const std::vector<ByteEdit>& sorted);

// Applies sorted edits to the buffer as one undo step. The selection goes
// to `after` (in the new text) when given, else follows the edits.
void apply_to_model(editor::EditorModel& model, const std::vector<ByteEdit>& sorted,
                    std::optional<editor::Selection> after = std::nullopt);

}  // namespace oak::lsp
