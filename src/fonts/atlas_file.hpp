#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/file_stamp.hpp"
#include "util/result.hpp"

namespace oak::font_cache {

// One glyph as the font atlas holds it after the build: its box around the
// pen position, its place in the texture, how far it moves the pen.
struct Glyph {
  std::uint32_t codepoint = 0;
  bool colored = false;
  bool visible = false;
  float advance_x = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  bool operator==(const Glyph&) const = default;
};

struct Font {
  float size = 0, ascent = 0, descent = 0;
  std::uint32_t fallback_char = 0, ellipsis_char = 0;
  std::vector<Glyph> glyphs;
  bool operator==(const Font&) const = default;
};

// A file the atlas was made from, as it was then.
struct Input {
  std::string path;
  FileStamp stamp;
  bool operator==(const Input&) const = default;
};

// A built font atlas, ready to be drawn with again without any font file:
// the texture and the glyph tables of each font, in the atlas's order.
struct Atlas {
  // Everything that was asked for (sizes, characters, format of the
  // glyphs); a different request cannot use this atlas.
  std::string recipe;
  // The font files it came from and the files and folders that decided
  // which fonts those are; if any of them changed, the atlas is stale.
  std::vector<Input> inputs;
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4
  // Texture coordinates the toolkit keeps beside the fonts (the white
  // pixel, the pre-drawn lines), in its order.
  std::vector<float> extra_uvs;
  std::vector<Font> fonts;
  bool operator==(const Atlas&) const = default;
};

// The bytes of the cache file.
std::string encode(const Atlas& atlas);

// A cache file holding `body`: the envelope `encode` puts around what it
// writes (magic, version, size, hash). Apart so that a fuzz target can reach
// the body's reader past the hash.
std::string seal(std::string_view body);

// The atlas in `bytes`, or nothing when they are not a whole, intact file
// of this version: a wrong magic or version, a size or count that runs past
// the end, a damaged byte, a value out of range, bytes left over.
std::optional<Atlas> decode(std::string_view bytes);

// The atlas cached in `file` for `recipe`, if there is one whose inputs are
// all still as they were. Anything else (no file, another recipe, a stale
// or damaged file) gives nothing: the caller builds the atlas anew.
std::optional<Atlas> read(const std::filesystem::path& file, std::string_view recipe);

// Replaces `file` (creating its folder) without ever leaving it half-written.
Status write(const std::filesystem::path& file, const Atlas& atlas);

// The stamps of `paths` now, in the same order.
std::vector<Input> stamp_inputs(const std::vector<std::string>& paths);

}  // namespace oak::font_cache
