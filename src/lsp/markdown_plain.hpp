#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lsp/json_view.hpp"

namespace oak::lsp {

// A piece of a hover, in the order shown.
struct HoverBlock {
  enum class Kind { text, code, rule };
  Kind kind = Kind::text;
  std::string text;  // lines joined by LF, without a final one
  friend bool operator==(const HoverBlock&, const HoverBlock&) = default;
};

// Markdown as plain text: emphasis, inline-code ticks, link targets,
// heading marks and escapes go; fenced code blocks stay verbatim as code
// blocks; a thematic break is a rule.
std::vector<HoverBlock> markdown_to_blocks(std::string_view markdown);

// A hover's `contents` in any of its shapes: markup (Markdown or plain
// text), a marked string, a {language, value} pair, or a list of those.
std::vector<HoverBlock> hover_blocks(JsonView contents);

}  // namespace oak::lsp
