#pragma once

#include <fontconfig/fontconfig.h>
#include <imgui.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace oak::ui {

// One face of an installed font file.
struct FontFile {
  std::string path;
  int index = 0;
};

// fontconfig's configuration, loaded once per font build: loading it is the
// slow part of a lookup.
using FontConfig = std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)>;
FontConfig load_font_config();

// The fonts of the four roles, each checked to have the character asked for.
struct FoundFonts {
  std::optional<FontFile> sans, mono, emoji;
  // For the editor's font: CJK ideographs and kana.
  std::optional<FontFile> cjk;
};
FoundFonts find_fonts(FcConfig* config);

// The files and folders whose change can change what find_fonts and
// find_fallbacks answer: fontconfig's configuration files, the folders that
// hold them, its font folders and its cache folders.
std::vector<std::string> font_config_inputs(FcConfig* config);

// A font to merge and the characters to take from it (zero-terminated
// ranges, as the atlas wants them).
struct Fallback {
  FontFile file;
  std::vector<ImWchar> ranges;
};

// For each character, the first font in fontconfig's order for `family`
// that has it as an outline glyph (the atlas cannot scale colour bitmaps).
std::vector<Fallback> find_fallbacks(FcConfig* config, const char* family, const std::vector<char32_t>& chars);

}  // namespace oak::ui
