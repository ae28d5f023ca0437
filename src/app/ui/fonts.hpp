#pragma once

#include <imgui.h>

#include <set>
#include <string_view>

namespace oak::ui {

enum class FontRole {
  Ui,         // proportional text of the panels
  Heading,    // headings: larger than the editor text
  Mono,       // code and the output log (14 px)
  MonoSmall,  // line numbers
};

// Installs the program's fonts into the current context's atlas: a
// proportional UI font, a monospace font and the emoji our texts use, each
// found through fontconfig, plus the `extra` characters that text on screen
// has asked for, from whichever installed font has each. Falls back to the
// toolkit's built-in font for a role whose font cannot be found.
void configure_fonts(ImGuiIO& io, const std::set<char32_t>& extra = {});

// Text about to be drawn in `font`: the characters the atlas lacks are
// wished for in the GlyphWishes that io.UserData points to (if any), and
// the next frame can draw them.
void want_glyphs(std::string_view text, const ImFont* font);

// The font of a role, or the default font before configure_fonts ran.
ImFont* font(FontRole role);

// Every code point above U+2000 that the program's own texts draw.
const ImWchar* emoji_glyphs();

}  // namespace oak::ui
