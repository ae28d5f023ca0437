/*
 * Decodes colour glyphs with FreeType and scales them to the requested size. The constructor opens
 * the face and selects its bitmap size; render() then gets the full-size picture from a
 * per-character cache and turns premultiplied BGRA into straight-alpha RGBA. aspect() bypasses
 * that cache. All of them share one face, whose glyph slot is overwritten by the next load.
 */
#include "ui/emoji_rasterizer.hpp"

#include <algorithm>
#include <cstddef>

namespace oak::ui {

EmojiRasterizer::EmojiRasterizer(const FontFile& file) {
  // On failure face_ stays null, and later calls then report the glyph as missing.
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

EmojiRasterizer::~EmojiRasterizer() {
  // FT_Done_FreeType also destroys the library's remaining faces, so the face has to go first.
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

float EmojiRasterizer::aspect(ImWchar c) {
  if (!face_) return 0.0f;
  const FT_UInt index = FT_Get_Char_Index(face_, c);
  // Index 0 means the font has no glyph for the character.
  if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_COLOR | FT_LOAD_BITMAP_METRICS_ONLY) != 0) return 0.0f;
  const FT_Glyph_Metrics& m = face_->glyph->metrics;
  return m.height > 0 ? static_cast<float>(m.width) / static_cast<float>(m.height) : 0.0f;
}

EmojiBitmap EmojiRasterizer::render(ImWchar c, int width, int height) {
  EmojiBitmap out;
  const Picture* pic = picture(c);
  if (!pic || width <= 0 || height <= 0) return out;
  out.width = width;
  out.height = height;
  out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  const float sx = static_cast<float>(pic->width) / width;
  const float sy = static_cast<float>(pic->height) / height;
  // Box filter over premultiplied pixels (FreeType's BGRA is premultiplied).
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Source columns x0 up to but not including x1. Shrinking 136 to 20 gives sx = 6.8, so x = 1
      // averages columns 6 to 12. When enlarging, the max keeps the box at least one column wide.
      const int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
      const int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
      double b = 0, g = 0, r = 0, a = 0;
      int n = 0;
      for (int yy = y0; yy < std::min(y1, pic->height); ++yy) {
        const unsigned char* row = &pic->bgra[static_cast<std::size_t>(yy) * pic->width * 4];
        for (int xx = x0; xx < std::min(x1, pic->width); ++xx) {
          b += row[xx * 4 + 0];
          g += row[xx * 4 + 1];
          r += row[xx * 4 + 2];
          a += row[xx * 4 + 3];
          ++n;
        }
      }
      // Leaves the pixel transparent black and avoids dividing by zero.
      if (n == 0 || a == 0) continue;
      unsigned char* px = &out.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      // Dividing by the alpha sum undoes the premultiplication, and the pixel count cancels out.
      // Red 64 with alpha 128 beside a transparent pixel gives red 127 and alpha 64.
      px[0] = static_cast<unsigned char>(std::min(255.0, r * 255.0 / a));
      px[1] = static_cast<unsigned char>(std::min(255.0, g * 255.0 / a));
      px[2] = static_cast<unsigned char>(std::min(255.0, b * 255.0 / a));
      px[3] = static_cast<unsigned char>(a / n);
    }
  }
  return out;
}

// Decoding a colour glyph is the slow part, so each is decoded once and
// then scaled for every font size that shows it.
const EmojiRasterizer::Picture* EmojiRasterizer::picture(ImWchar c) {
  // A failed load is stored as an empty optional, so it is not tried again. Map nodes do not move,
  // so returned pointers survive later insertions.
  auto [it, inserted] = pictures_.try_emplace(c);
  if (inserted) it->second = load(c);
  return it->second ? &*it->second : nullptr;
}

std::optional<EmojiRasterizer::Picture> EmojiRasterizer::load(ImWchar c) {
  if (!face_) return std::nullopt;
  const FT_UInt index = FT_Get_Char_Index(face_, c);
  if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_COLOR) != 0) return std::nullopt;
  const FT_Bitmap& bm = face_->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) return std::nullopt;
  Picture pic;
  pic.width = static_cast<int>(bm.width);
  pic.height = static_cast<int>(bm.rows);
  pic.bgra.resize(static_cast<std::size_t>(pic.width) * pic.height * 4);
  // Copied row by row because FreeType's pitch may include padding, while render() expects packed
  // rows.
  for (int y = 0; y < pic.height; ++y)
    std::copy_n(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, pic.width * 4,
                &pic.bgra[static_cast<std::size_t>(y) * pic.width * 4]);
  return pic;
}

}  // namespace oak::ui
