#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace oak::lsp {

// A completion's snippet as the text it inserts: tab stops, placeholders,
// choices and variables give way to their text, escapes to the character.
struct ExpandedSnippet {
  std::string text;
  // Where the caret goes: the final stop `$0`, else the end of the text.
  std::size_t final_stop = 0;
  // The first tab stop (`$1`, or the lowest number there is), [begin, end)
  // of its placeholder text in `text`; the editor selects it, so typing
  // replaces what the server suggested.
  struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  std::optional<Range> first_stop;
};

// Never fails: markup that does not parse stays as literal text.
ExpandedSnippet expand_snippet(std::string_view snippet);

}  // namespace oak::lsp
