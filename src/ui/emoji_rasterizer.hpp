#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>

#include <map>
#include <optional>
#include <vector>

#include "ui/font_files.hpp"

namespace oak::ui {

// A colour emoji picture, scaled into a custom atlas rectangle.
struct EmojiBitmap {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // straight alpha
};

// Draws the pictures of a colour emoji font at the sizes our fonts want
// (the atlas builder cannot scale colour bitmaps).
class EmojiRasterizer {
 public:
  explicit EmojiRasterizer(const FontFile& file);
  ~EmojiRasterizer();
  EmojiRasterizer(const EmojiRasterizer&) = delete;
  EmojiRasterizer& operator=(const EmojiRasterizer&) = delete;

  // Whether the font has colour pictures (else it rasterises like any font).
  bool colored() const { return colored_; }

  // Aspect ratio (width / height) of the glyph, 0 when the font lacks it.
  // Only the metrics are read: decoding the picture is left to render().
  float aspect(ImWchar c);

  // The glyph's picture box-filtered to width x height; empty when the font
  // lacks it.
  EmojiBitmap render(ImWchar c, int width, int height);

 private:
  // A glyph's full-size colour bitmap, tightly packed.
  struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> bgra;
  };

  const Picture* picture(ImWchar c);
  std::optional<Picture> load(ImWchar c);

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool colored_ = false;
  std::map<ImWchar, std::optional<Picture>> pictures_;
};

}  // namespace oak::ui
