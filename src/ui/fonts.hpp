#pragma once

#include <imgui.h>

#include <filesystem>
#include <set>
#include <string_view>

namespace oak::ui {

enum class FontRole {
  Ui,         // proportional text of the panels
  Heading,    // headings: larger than the editor text
  Mono,       // code and the output log (14 px)
  MonoSmall,  // line numbers
};

enum class AtlasSource { built, cache };

// Installs the program's fonts into the current context's atlas: a
// proportional UI font, a monospace font and the emoji our texts use, each
// found through fontconfig, plus the `extra` characters that text on screen
// has asked for, from whichever installed font has each (CJK text brings
// the common ideographs along). Falls back to the toolkit's built-in font
// for a role whose font cannot be found.
//
// The start-up atlas (no extra characters) is kept in `cache_dir` (none
// when empty) and taken from there while the font files and fontconfig's
// configuration are unchanged; a stale or damaged cache is built anew.
AtlasSource configure_fonts(ImGuiIO& io, const std::set<char32_t>& extra = {},
                            const std::filesystem::path& cache_dir = {});

// Once the graphics backend holds the atlas's texture (it has given it an
// id), the program's own copy of the pixels is dropped; configure_fonts
// makes a new one for the next upload.
void release_font_pixels(ImGuiIO& io);

// Text about to be drawn in `font`: the characters the atlas lacks are
// wished for in the GlyphWishes that io.UserData points to (if any), and
// the next frame can draw them.
void want_glyphs(std::string_view text, const ImFont* font);

// The font of a role, or the default font before configure_fonts ran.
ImFont* font(FontRole role);

// Every code point above U+2000 that the program's own texts draw.
const ImWchar* emoji_glyphs();

}  // namespace oak::ui
