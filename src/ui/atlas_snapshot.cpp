/*
 * Copies a built ImGui font atlas into a plain structure and rebuilds an atlas from such a copy.
 * Both directions must agree on the layout of extra_uvs and on four bytes per pixel, since the
 * restoring side checks sizes but not meaning.
 */
#include "ui/atlas_snapshot.hpp"

#include <algorithm>
#include <cstring>

namespace oak::ui {
namespace {

// Two floats for the white pixel, then four for each entry of TexUvLines, which runs from width 0
// to the maximum inclusive. A maximum of 63 gives 2 + 4 * 64 = 258.
constexpr std::size_t kExtraUvs = 2 + 4 * (IM_DRAWLIST_TEX_LINES_WIDTH_MAX + 1);

}  // namespace

font_cache::Atlas snapshot_atlas(const ImFontAtlas& atlas) {
  font_cache::Atlas out;
  out.width = static_cast<std::uint32_t>(atlas.TexWidth);
  out.height = static_cast<std::uint32_t>(atlas.TexHeight);
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(atlas.TexPixelsRGBA32);
  if (pixels) out.rgba.assign(pixels, pixels + std::size_t{out.width} * out.height * 4);
  out.extra_uvs = {atlas.TexUvWhitePixel.x, atlas.TexUvWhitePixel.y};
  for (const ImVec4& uv : atlas.TexUvLines) out.extra_uvs.insert(out.extra_uvs.end(), {uv.x, uv.y, uv.z, uv.w});
  for (const ImFont* f : atlas.Fonts) {
    font_cache::Font font{f->FontSize, f->Ascent, f->Descent, f->FallbackChar, f->EllipsisChar, {}};
    font.glyphs.reserve(static_cast<std::size_t>(f->Glyphs.Size));
    for (const ImFontGlyph& g : f->Glyphs)
      font.glyphs.push_back({g.Codepoint, g.Colored != 0, g.Visible != 0, g.AdvanceX, g.X0, g.Y0, g.X1, g.Y1, g.U0,
                             g.V0, g.U1, g.V1});
    out.fonts.push_back(std::move(font));
  }
  return out;
}

bool restore_atlas(ImFontAtlas& atlas, const font_cache::Atlas& cached) {
  atlas.Clear();
  // The UV count changes with ImGui's line width limit, so a copy made under another limit is
  // refused here, before anything is allocated.
  if (cached.extra_uvs.size() != kExtraUvs || cached.fonts.empty() ||
      cached.rgba.size() != std::size_t{cached.width} * cached.height * 4)
    return false;
  atlas.TexWidth = static_cast<int>(cached.width);
  atlas.TexHeight = static_cast<int>(cached.height);
  atlas.TexUvScale = ImVec2(1.0f / static_cast<float>(atlas.TexWidth), 1.0f / static_cast<float>(atlas.TexHeight));
  // The atlas frees this buffer itself with ImGui's allocator, so it has to come from IM_ALLOC.
  atlas.TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(cached.rgba.size()));
  std::memcpy(atlas.TexPixelsRGBA32, cached.rgba.data(), cached.rgba.size());
  const float* uv = cached.extra_uvs.data();
  atlas.TexUvWhitePixel = ImVec2(uv[0], uv[1]);
  uv += 2;
  for (ImVec4& line : atlas.TexUvLines) {
    line = ImVec4(uv[0], uv[1], uv[2], uv[3]);
    uv += 4;
  }
  bool colours = false;
  for (const font_cache::Font& cf : cached.fonts) {
    ImFont* font = IM_NEW(ImFont);
    // Handing the font to the atlas before filling it lets the Clear() below delete it on failure.
    atlas.Fonts.push_back(font);
    font->ContainerAtlas = &atlas;
    font->FontSize = cf.size;
    font->Ascent = cf.ascent;
    font->Descent = cf.descent;
    font->FallbackChar = static_cast<ImWchar>(cf.fallback_char);
    font->EllipsisChar = static_cast<ImWchar>(cf.ellipsis_char);
    font->Glyphs.resize(static_cast<int>(cf.glyphs.size()));
    for (std::size_t i = 0; i < cf.glyphs.size(); ++i) {
      const font_cache::Glyph& g = cf.glyphs[i];
      ImFontGlyph& out = font->Glyphs[static_cast<int>(i)];
      out.Codepoint = g.codepoint;
      out.Colored = g.colored;
      out.Visible = g.visible;
      out.AdvanceX = g.advance_x;
      out.X0 = g.x0, out.Y0 = g.y0, out.X1 = g.x1, out.Y1 = g.y1;
      out.U0 = g.u0, out.V0 = g.v0, out.U1 = g.u1, out.V1 = g.v1;
      colours = colours || g.colored;
    }
    if (font->Glyphs.empty()) {
      atlas.Clear();
      return false;
    }
    // The lookup tables are not in the copy. They are derived from the glyphs and the fallback
    // character, so those must be set first.
    font->BuildLookupTable();
  }
  atlas.TexPixelsUseColors = colours;
  // Marks the atlas as built, hence set after the last font has passed.
  atlas.TexReady = true;
  return true;
}

}  // namespace oak::ui
