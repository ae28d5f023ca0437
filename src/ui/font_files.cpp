/*
 * Asks fontconfig which installed font files to use, both for the interface's standard roles and
 * for single characters, and lists the paths its configuration came from. The searches prepare a
 * pattern, let fontconfig sort the fonts by closeness to it, and walk that list until one truly
 * has the character. The caller supplies the configuration, normally kept alive by the FontConfig
 * owner; a null one gives empty results.
 */
#include "ui/font_files.hpp"

#include <algorithm>
#include <filesystem>

namespace oak::ui {
namespace {

enum class Colour { any, wanted };

// The best font for the pattern that really has the character we need
// (fontconfig's best match alone may lack it), with colour glyphs if asked.
std::optional<FontFile> find_font(FcConfig* config, const char* pattern_text, FcChar32 must_have,
                                  Colour colour = Colour::any) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
  if (!pattern) return std::nullopt;
  FcCharSet* chars = FcCharSetCreate();
  FcCharSetAddChar(chars, must_have);
  FcPatternAddCharSet(pattern, FC_CHARSET, chars);
  if (colour == Colour::wanted) FcPatternAddBool(pattern, FC_COLOR, FcTrue);
  // FcFontSort expects both substitutions to have been made: the configuration's rules first, then
  // defaults for what is still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  std::optional<FontFile> found;
  for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
    FcPattern* font = sorted->fonts[i];
    FcChar8* file = nullptr;
    FcCharSet* font_chars = nullptr;
    FcBool is_colour = FcFalse;
    FcPatternGetBool(font, FC_COLOR, 0, &is_colour);
    // The colour entry in the pattern merely influences the order, so fonts without colour still
    // turn up and are skipped here.
    if (colour == Colour::wanted && is_colour != FcTrue) continue;
    // Both values point into the font's pattern and must not be freed here.
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetCharSet(font, FC_CHARSET, 0, &font_chars) != FcResultMatch ||
        !FcCharSetHasChar(font_chars, must_have))
      continue;
    // Face number within a collection file; stays 0 when the pattern names none.
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    found = FontFile{reinterpret_cast<const char*>(file), index};
  }
  if (sorted) FcFontSetDestroy(sorted);
  FcCharSetDestroy(chars);
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

FontConfig load_font_config() { return FontConfig(FcInitLoadConfigAndFonts(), &FcConfigDestroy); }

FoundFonts find_fonts(FcConfig* config) {
  FoundFonts f;
  if (!config) return f;
  f.sans = find_font(config, "sans-serif", 'A');
  f.mono = find_font(config, "monospace:spacing=mono", 'A');
  if (!f.mono) f.mono = find_font(config, "monospace", 'A');
  f.emoji = find_font(config, "emoji", 0x1F4C1, Colour::wanted);
  // Without a colour font for this character, a monochrome one will do.
  if (!f.emoji) f.emoji = find_font(config, "emoji", 0x1F4C1);
  // The language is just a preference in sorting; requiring U+4E2D makes sure the font has at
  // least that Chinese character.
  f.cjk = find_font(config, "monospace:lang=zh-cn", 0x4E2D);
  return f;
}

// Configuration files come first, each followed by its folder, then the configuration and cache
// folders. Repeated folders are kept.
std::vector<std::string> font_config_inputs(FcConfig* config) {
  std::vector<std::string> out;
  if (!config) return out;
  const auto take = [&out](FcStrList* list, bool with_folder) {
    if (!list) return;
    while (FcChar8* s = FcStrListNext(list)) {
      const std::string path = reinterpret_cast<const char*>(s);
      out.push_back(path);
      // A configuration file added beside this one changes its folder.
      if (with_folder) out.push_back(std::filesystem::path(path).parent_path().string());
    }
    FcStrListDone(list);
  };
  take(FcConfigGetConfigFiles(config), true);
  take(FcConfigGetConfigDirs(config), false);
  take(FcConfigGetCacheDirs(config), false);
  return out;
}

// Sorts the fonts once, then gives each character to the first font without colour that has it, so
// the result has one entry per face used. Characters no font covers are left out.
std::vector<Fallback> find_fallbacks(FcConfig* config, const char* family, const std::vector<char32_t>& chars) {
  std::vector<Fallback> out;
  if (chars.empty() || !config) return out;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcFontSet* sorted = nullptr;
  if (pattern) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  }
  for (const char32_t c : chars) {
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
      FcPattern* font = sorted->fonts[i];
      FcChar8* file = nullptr;
      FcCharSet* font_chars = nullptr;
      FcBool is_colour = FcFalse;
      FcPatternGetBool(font, FC_COLOR, 0, &is_colour);
      if (is_colour == FcTrue || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
          FcPatternGetCharSet(font, FC_CHARSET, 0, &font_chars) != FcResultMatch ||
          !FcCharSetHasChar(font_chars, c))
        continue;
      int index = 0;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      const std::string path = reinterpret_cast<const char*>(file);
      auto it = std::find_if(out.begin(), out.end(),
                             [&](const Fallback& f) { return f.file.path == path && f.file.index == index; });
      // Faces of one collection share a path, so the index is compared too.
      if (it == out.end()) it = out.insert(out.end(), Fallback{{path, index}, {}});
      // ImGui ranges are inclusive pairs, so a single character is written twice: 0x41 and 0x42
      // become 0x41, 0x41, 0x42, 0x42, and finally 0.
      it->ranges.push_back(static_cast<ImWchar>(c));
      it->ranges.push_back(static_cast<ImWchar>(c));
      break;
    }
  }
  // The terminator waits until all characters are placed, as a later one may still extend an
  // earlier entry.
  for (Fallback& f : out) f.ranges.push_back(0);
  if (sorted) FcFontSetDestroy(sorted);
  if (pattern) FcPatternDestroy(pattern);
  return out;
}

}  // namespace oak::ui
