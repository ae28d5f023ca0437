/*
 * Builds the font atlas from fonts found through fontconfig and puts emoji into each text font.
 * Colour emoji take two passes: rectangles are reserved before the atlas is built, then FreeType
 * pictures are scaled and copied into them once their places in the texture are known. A
 * monochrome emoji font is merged in as ordinary glyphs instead. The font of a role is later
 * looked up by its position in the atlas.
 */
#include "app/ui/fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui_freetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace oak::ui {
namespace {

constexpr float kUiSize = 16.0f;
constexpr float kHeadingSize = 21.0f;
constexpr float kMonoSize = 14.0f;
constexpr float kMonoSmallSize = 11.0f;

// Code points of the emoji and symbols our labels and messages use, plus the
// joiners that appear inside them. Kept sorted; a unit test checks that every
// such character in the sources is listed.
constexpr ImWchar kEmoji[] = {
    0x200D, 0x23F9, 0x25B6, 0x2699, 0x26A0, 0x26D4, 0x2705, 0x270F, 0x274C, 0xFE0F,
    0x1F4BE, 0x1F4C1, 0x1F4C2, 0x1F4C4, 0x1F4CB, 0x1F4DD, 0x1F4E5, 0x1F4E6, 0x1F4F0,
    0x1F501, 0x1F527, 0x1F5A5, 0x1F5D1, 0x1F680,
};

// The joiner and the variation selector occur inside emoji sequences. They get a glyph of their
// own so that no fallback character shows, but it must be invisible and take no width.
bool is_zero_width(ImWchar c) { return c == 0x200D || c == 0xFE0F; }

struct FontFile {
  std::string path;
  // The face within the file, as a font collection can hold several.
  int index = 0;
};

// fontconfig always answers with some font; only accept one that really has
// the character we need.
std::optional<FontFile> find_font(FcConfig* config, const char* pattern_text, FcChar32 must_have,
                                  bool want_color = false) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
  if (!pattern) return std::nullopt;
  FcCharSet* chars = FcCharSetCreate();
  // The required character and the colour flag only steer the match, so the character is checked
  // again on the font that comes back.
  FcCharSetAddChar(chars, must_have);
  FcPatternAddCharSet(pattern, FC_CHARSET, chars);
  if (want_color) FcPatternAddBool(pattern, FC_COLOR, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::optional<FontFile> found;
  if (match) {
    FcChar8* file = nullptr;
    FcCharSet* match_chars = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetCharSet(match, FC_CHARSET, 0, &match_chars) == FcResultMatch &&
        FcCharSetHasChar(match_chars, must_have)) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      // `file` points into `match`, so the path is copied into a string before the pattern is
      // destroyed.
      found = FontFile{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(match);
  }
  // The pattern holds its own reference to the character set, so ours still has to be released.
  FcCharSetDestroy(chars);
  FcPatternDestroy(pattern);
  return found;
}

// A member stays empty when no font with its required character was found; configure_fonts then
// uses the built-in font, or leaves emoji out.
struct FoundFonts {
  std::optional<FontFile> sans, mono, emoji;
};

FoundFonts find_fonts() {
  FoundFonts f;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return f;
  f.sans = find_font(config, "sans-serif", 'A');
  f.mono = find_font(config, "monospace:spacing=mono", 'A');
  if (!f.mono) f.mono = find_font(config, "monospace", 'A');
  // The folder emoji serves as the probe character. Whether the font found really has colour
  // pictures is settled later by EmojiRasterizer::colored().
  f.emoji = find_font(config, "emoji", 0x1F4C1, true);
  if (!f.emoji) f.emoji = find_font(config, "emoji", 0x1F4C1);
  FcConfigDestroy(config);
  return f;
}

// Inclusive pairs ended by a zero. The array is static because the atlas keeps the pointer and
// reads it only when it is built.
const ImWchar* text_ranges() {
  static const ImWchar ranges[] = {
      0x0020, 0x024F,  // Latin, Latin-1, Latin Extended-A/B
      0x0370, 0x03FF,  // Greek
      0x0400, 0x04FF,  // Cyrillic
      0x2010, 0x205E,  // punctuation
      0x20A0, 0x20BF,  // currency
      0x2190, 0x21FF,  // arrows
      0x2500, 0x259F,  // box drawing, blocks
      0xFFFD, 0xFFFD,  // replacement character
      0,
  };
  return ranges;
}

// A colour emoji picture, scaled into a custom atlas rectangle.
struct EmojiBitmap {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // straight alpha
};

// Owns a FreeType library and one open face. If either cannot be opened, load() fails, so
// colored() is false, aspect() gives 0 and render() an empty picture, without a separate error to
// check.
class EmojiRasterizer {
 public:
  explicit EmojiRasterizer(const FontFile& file) {
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, file.path.c_str(), file.index, &face_) != 0) return;
    if (FT_HAS_FIXED_SIZES(face_) && FT_HAS_COLOR(face_)) {
      // Bitmap-only colour fonts come in one fixed size; pick the largest.
      int best = 0;
      for (int i = 1; i < face_->num_fixed_sizes; ++i)
        if (face_->available_sizes[i].height > face_->available_sizes[best].height) best = i;
      colored_ = FT_Select_Size(face_, best) == 0;
    }
  }
  ~EmojiRasterizer() {
    // The face belongs to the library, so it has to be released first.
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  // A copy would release the same FreeType handles twice.
  EmojiRasterizer(const EmojiRasterizer&) = delete;
  EmojiRasterizer& operator=(const EmojiRasterizer&) = delete;

  bool colored() const { return colored_; }

  // Aspect ratio (width / height) of the glyph, 0 when the font lacks it.
  float aspect(ImWchar c) {
    // load() fills the face's single glyph slot, so `bm` holds only until the next load. A picture
    // of 136 by 128 pixels gives 1.0625.
    if (!load(c)) return 0.0f;
    const FT_Bitmap& bm = face_->glyph->bitmap;
    return bm.rows ? static_cast<float>(bm.width) / static_cast<float>(bm.rows) : 0.0f;
  }

  // Scales the glyph to exactly width by height. A missing glyph, a bitmap that is not BGRA or a
  // size of zero or less gives an empty picture, which the caller notices by its size.
  EmojiBitmap render(ImWchar c, int width, int height) {
    EmojiBitmap out;
    if (!load(c) || width <= 0 || height <= 0) return out;
    const FT_Bitmap& bm = face_->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) return out;
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    // Source pixels per target pixel. Scaling 136 columns to 15 gives about 9.07, so target column
    // 0 averages source columns 0 to 8 and column 1 averages 9 to 17.
    const float sx = static_cast<float>(bm.width) / width;
    const float sy = static_cast<float>(bm.rows) / height;
    // Box filter over premultiplied pixels (FreeType's BGRA is premultiplied).
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The lower bound of x0 + 1 keeps at least one source pixel in the box when the picture is
        // enlarged and the step is below 1.
        const int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
        const int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
        double b = 0, g = 0, r = 0, a = 0;
        int n = 0;
        for (int yy = y0; yy < std::min<int>(y1, bm.rows); ++yy) {
          // Rows are stepped by the pitch, which may be larger than width * 4 because of padding.
          const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(yy) * bm.pitch;
          for (int xx = x0; xx < std::min<int>(x1, bm.width); ++xx) {
            b += row[xx * 4 + 0];
            g += row[xx * 4 + 1];
            r += row[xx * 4 + 2];
            a += row[xx * 4 + 3];
            ++n;
          }
        }
        // Fully transparent boxes keep the zeros from assign(), which also avoids dividing by a
        // zero alpha.
        if (n == 0 || a == 0) continue;
        unsigned char* px = &out.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        // Dividing by the summed alpha undoes the premultiplication. One red pixel (r 100, a 100)
        // beside an empty one gives r = 100 * 255 / 100 = 255 with alpha 100 / 2 = 50, so edges
        // fade without darkening. The order also changes here from BGRA to RGBA.
        px[0] = static_cast<unsigned char>(std::min(255.0, r * 255.0 / a));
        px[1] = static_cast<unsigned char>(std::min(255.0, g * 255.0 / a));
        px[2] = static_cast<unsigned char>(std::min(255.0, b * 255.0 / a));
        px[3] = static_cast<unsigned char>(a / n);
      }
    }
    return out;
  }

 private:
  bool load(ImWchar c) {
    if (!face_) return false;
    const FT_UInt index = FT_Get_Char_Index(face_, c);
    // Index 0 is FreeType's "missing glyph", so it counts as a failure instead of drawing a
    // placeholder box.
    return index != 0 && FT_Load_Glyph(face_, index, FT_LOAD_COLOR) == 0;
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool colored_ = false;
};

// One rectangle reserved for one character in one font. `rect` is an index into the atlas's custom
// rectangles, whose positions are not known until the atlas is built.
struct PendingEmoji {
  int rect = -1;
  ImFont* font = nullptr;
  ImWchar codepoint = 0;
  bool monospace = false;
};

// Adds one font on each call, the built-in one if the file is absent or does not load, so that
// every role keeps its position in the atlas.
ImFont* add_text_font(ImFontAtlas& atlas, const std::optional<FontFile>& file, float size) {
  ImFontConfig cfg;
  cfg.OversampleH = 1;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = true;
  if (file) {
    cfg.FontNo = file->index;
    if (ImFont* f = atlas.AddFontFromFileTTF(file->path.c_str(), size, &cfg, text_ranges())) return f;
  }
  cfg.SizePixels = size;
  return atlas.AddFontDefault(&cfg);
}

}  // namespace

const ImWchar* emoji_glyphs() {
  static const auto list = [] {
    // One element longer than kEmoji and zero-initialised, so the last entry is the terminating
    // zero.
    std::array<ImWchar, std::size(kEmoji) + 1> a{};
    std::copy(std::begin(kEmoji), std::end(kEmoji), a.begin());
    return a;
  }();
  return list.data();
}

void configure_fonts(ImGuiIO& io) {
  ImFontAtlas& atlas = *io.Fonts;
  // This deletes the fonts of an earlier call, so ImFont pointers obtained before it must not be
  // used afterwards.
  atlas.Clear();
  const FoundFonts found = find_fonts();

  struct Role {
    std::optional<FontFile> file;
    float size;
    bool monospace;
  };
  // Order matters: font(FontRole) finds them by position.
  const Role roles[] = {{found.sans, kUiSize, false},
                        {found.sans, kHeadingSize, false},
                        {found.mono, kMonoSize, true},
                        {found.mono, kMonoSmallSize, true}};

  std::optional<EmojiRasterizer> emoji;
  if (found.emoji) emoji.emplace(*found.emoji);

  std::vector<PendingEmoji> pending;
  for (const Role& role : roles) {
    ImFont* font = add_text_font(atlas, role.file, role.size);
    if (!emoji) continue;
    if (!emoji->colored()) {
      // A monochrome emoji font rasterises like any other font.
      static const ImWchar emoji_ranges[] = {0x2300, 0x27BF, 0x1F300, 0x1FAFF, 0};
      ImFontConfig cfg;
      // Merges into the font added last, so this has to come right after add_text_font. It adds no
      // entry to atlas.Fonts, and the role positions stay intact.
      cfg.MergeMode = true;
      cfg.FontNo = found.emoji->index;
      atlas.AddFontFromFileTTF(found.emoji->path.c_str(), role.size, &cfg, emoji_ranges);
      continue;
    }
    // For the 16 px font, lround(14.4) gives a height of 14. An aspect of 1.0625 then gives a
    // width of 15, an offset of floor((16 - 14) / 2) = 1 from the top and an advance of 17.
    const int height = static_cast<int>(std::lround(role.size * 0.9f));
    for (const ImWchar c : kEmoji) {
      if (is_zero_width(c)) {
        // The atlas accepts no empty rectangle, hence one pixel with an advance of 0; the second
        // pass hides it.
        pending.push_back({atlas.AddCustomRectFontGlyph(font, c, 1, 1, 0.0f), font, c, role.monospace});
        continue;
      }
      const float aspect = emoji->aspect(c);
      if (aspect <= 0) continue;
      const int width = static_cast<int>(std::lround(height * aspect));
      const ImVec2 offset(1.0f, std::floor((role.size - static_cast<float>(height)) / 2.0f));
      pending.push_back({atlas.AddCustomRectFontGlyph(font, c, width, height, static_cast<float>(width) + 2.0f, offset),
                         font, c, role.monospace});
    }
  }

  // Packs the rectangles and creates the glyphs. The loop below needs both, so it cannot run any
  // earlier.
  atlas.Build();

  unsigned char* pixels = nullptr;
  int tex_width = 0, tex_height = 0;
  // Colour needs the four-byte form of the texture. The atlas owns these pixels, and the loop
  // below changes them in place.
  atlas.GetTexDataAsRGBA32(&pixels, &tex_width, &tex_height);
  for (const PendingEmoji& p : pending) {
    const ImFontAtlasCustomRect& rect = *atlas.GetCustomRectByIndex(p.rect);
    // With the usual lookup, a missing emoji would return the shared fallback glyph, and the edits
    // below would spoil it.
    auto* glyph = const_cast<ImFontGlyph*>(p.font->FindGlyphNoFallback(p.codepoint));
    if (!glyph) continue;
    if (is_zero_width(p.codepoint)) {
      for (int y = 0; y < rect.Height; ++y)
        for (int x = 0; x < rect.Width; ++x)
          pixels[((rect.Y + y) * tex_width + rect.X + x) * 4 + 3] = 0;
      glyph->Visible = 0;
      continue;
    }
    const EmojiBitmap bitmap = emoji->render(p.codepoint, rect.Width, rect.Height);
    if (bitmap.width != rect.Width || bitmap.height != rect.Height) continue;
    for (int y = 0; y < rect.Height; ++y)
      std::copy_n(&bitmap.rgba[static_cast<std::size_t>(y) * rect.Width * 4], rect.Width * 4,
                  &pixels[((rect.Y + y) * tex_width + rect.X) * 4]);
    // Makes ImGui draw the picture in its own colours instead of tinting it with the text colour.
    glyph->Colored = 1;
    if (p.monospace) {
      // An emoji takes exactly two cells of the monospace grid.
      if (const ImFontGlyph* cell = p.font->FindGlyphNoFallback('M')) {
        // With an 'M' advance of 8 and a picture 14 wide, the advance is 16 and the shift is
        // floor((16 - 14) / 2) = 1, so the picture spans 1 to 15.
        const float advance = cell->AdvanceX * 2.0f;
        const float shift = std::floor((advance - static_cast<float>(rect.Width)) / 2.0f);
        glyph->X0 = shift;
        glyph->X1 = shift + static_cast<float>(rect.Width);
        glyph->AdvanceX = advance;
      }
    }
  }
  // The lookup tables hold copies of the advances, so they are rebuilt after the glyphs were
  // edited.
  for (ImFont* f : atlas.Fonts) f->BuildLookupTable();
  io.FontDefault = atlas.Fonts.empty() ? nullptr : atlas.Fonts[0];
}

ImFont* font(FontRole role) {
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  // FontRole's values follow the order of roles[]: Ui 0, Heading 1, Mono 2, MonoSmall 3.
  const int index = static_cast<int>(role);
  if (index < atlas.Fonts.Size) return atlas.Fonts[index];
  return ImGui::GetFont();
}

}  // namespace oak::ui
