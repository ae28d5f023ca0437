#include "ui/fonts.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "fonts/atlas_file.hpp"
#include "fonts/glyph_wishes.hpp"
#include "ui/atlas_snapshot.hpp"
#include "ui/emoji_rasterizer.hpp"
#include "ui/font_files.hpp"
#include "util/text_nav.hpp"

namespace oak::ui {
namespace {

constexpr float kUiSize = 16.0f;
constexpr float kHeadingSize = 21.0f;
constexpr float kMonoSize = 14.0f;
constexpr float kMonoSmallSize = 11.0f;

// Raised whenever the atlas comes out differently for the same request
// (glyph placement, colour handling), so that older cached atlases are
// rebuilt.
constexpr int kAtlasRecipeVersion = 1;

// Code points of the emoji and symbols our labels and messages use, plus the
// joiners that appear inside them. Kept sorted; a unit test checks that every
// such character in the sources is listed.
constexpr ImWchar kEmoji[] = {
    0x200D, 0x23F3, 0x23F8, 0x23F9, 0x25B6, 0x267B, 0x2699, 0x26A0, 0x26D4, 0x2705, 0x270F, 0x2714,
    0x274C, 0x2B06, 0xFE0F, 0x1F41E, 0x1F4BE, 0x1F4C1, 0x1F4C2, 0x1F4C4, 0x1F4CA, 0x1F4CB, 0x1F4DC, 0x1F4DD,
    0x1F4E3, 0x1F4E5, 0x1F4E6, 0x1F4F0, 0x1F501, 0x1F504, 0x1F50C, 0x1F50D, 0x1F50E, 0x1F527, 0x1F558, 0x1F5A5, 0x1F5D1,
    0x1F680, 0x1F6E0, 0x1F9E0, 0x1F9EA, 0x1F9F9, 0x1FA79, 0x1FA7A,
};

// Emoji people type into code comments and strings, drawn in colour in the
// editor's font. Each one costs start-up time, so the list stays short;
// other emoji show as U+FFFD. Symbols that the monospace font has as plain
// text (U+2764, say) stay text glyphs one cell wide.
constexpr ImWchar kTypedEmoji[] = {
    0x231B, 0x23F0, 0x23F1, 0x26A1, 0x2728, 0x2753, 0x2757, 0x2B50, 0x1F30D, 0x1F31F,
    0x1F389, 0x1F3AF, 0x1F3C1, 0x1F41B, 0x1F41E, 0x1F440, 0x1F448, 0x1F449, 0x1F44B, 0x1F44D,
    0x1F44E, 0x1F44F, 0x1F4A1, 0x1F4A4, 0x1F4A5, 0x1F4AA, 0x1F4AF, 0x1F4BB, 0x1F4C8, 0x1F4C9,
    0x1F4CC, 0x1F4CE, 0x1F4D6, 0x1F4DA, 0x1F50B, 0x1F50C, 0x1F50D, 0x1F511, 0x1F512, 0x1F513,
    0x1F514, 0x1F517, 0x1F525, 0x1F534, 0x1F600, 0x1F601, 0x1F602, 0x1F603, 0x1F604, 0x1F605,
    0x1F609, 0x1F60A, 0x1F60D, 0x1F60E, 0x1F621, 0x1F622, 0x1F62D, 0x1F631, 0x1F642, 0x1F643,
    0x1F64F, 0x1F6A7, 0x1F6A8, 0x1F6D1, 0x1F6E0, 0x1F7E1, 0x1F7E2, 0x1F914, 0x1F916, 0x1F980,
    0x1F9E0, 0x1F9EA, 0x1F9F9,
};

bool is_zero_width(ImWchar c) { return c == 0x200D || c == 0xFE0F; }

// The labels, headings and file names of the panels.
const ImWchar* ui_ranges() {
  static const ImWchar ranges[] = {
      0x0020, 0x024F,  // Latin, Latin-1, Latin Extended-A/B
      0x0370, 0x03FF,  // Greek
      0x0400, 0x04FF,  // Cyrillic
      0x2010, 0x205E,  // punctuation
      0x20A0, 0x20BF,  // currency
      0x2190, 0x21FF,  // arrows
      0x2500, 0x259F,  // box drawing, blocks
      0x25CF, 0x25CF,  // the dot of a tab with unsaved edits
      0xFFFD, 0xFFFD,  // replacement character
      0,
  };
  return ranges;
}

// What people write in comments, strings and prompts besides ASCII; the
// fonts skip what they lack, and only listed characters cost atlas space
// and start-up time.
const ImWchar* code_ranges() {
  static const ImWchar ranges[] = {
      0x0020, 0x036F,  // Latin, Latin-1, Latin Extended-A/B, IPA, modifiers, combining marks
      0x0370, 0x03FF,  // Greek
      0x0400, 0x052F,  // Cyrillic
      0x1E00, 0x1EFF,  // Latin Extended Additional
      0x2010, 0x205E,  // punctuation
      0x2070, 0x209F,  // superscripts and subscripts
      0x20A0, 0x20BF,  // currency
      0x2100, 0x23FF,  // letterlike, number forms, arrows, mathematical operators, technical
      0x2460, 0x27BF,  // enclosed numbers, box drawing, blocks, shapes, symbols, dingbats
      0x27F0, 0x27FF,  // long arrows
      0x2B00, 0x2BFF,  // symbols and arrows
      0xFFFD, 0xFFFD,  // replacement character
      0,
  };
  return ranges;
}

// Line numbers.
const ImWchar* digit_ranges() {
  static const ImWchar ranges[] = {0x0020, 0x007E, 0xFFFD, 0xFFFD, 0};
  return ranges;
}

// The wide characters of CJK text: punctuation, kana, full-width forms and
// the 2500 ideographs of everyday Chinese, which include many everyday
// Japanese kanji. They are drawn once the first such character shows (most
// sessions have none), all at once so that the next ones need no rebuild;
// the other 1600 everyday Japanese kanji would add a sixth to that build,
// the 11,172 Korean syllables far more.
std::vector<ImWchar> cjk_ranges(ImFontAtlas& atlas) {
  std::vector<ImWchar> out = {0x3000, 0x30FF, 0x31F0, 0x31FF};
  for (const ImWchar* r = atlas.GetGlyphRangesChineseSimplifiedCommon(); r[0]; r += 2) {
    if (r[0] < 0x3400) continue;  // the other scripts it lists come from the code ranges
    out.push_back(r[0]);
    out.push_back(r[1]);
  }
  out.push_back(0);
  return out;
}

bool is_cjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

struct PendingEmoji {
  int rect = -1;
  ImFont* font = nullptr;
  ImWchar codepoint = 0;
  int width = 1, height = 1;
  EmojiBitmap bitmap;  // drawn while the atlas is built
};

ImFont* add_text_font(ImFontAtlas& atlas, const std::optional<FontFile>& file, float size,
                      const ImWchar* ranges) {
  ImFontConfig cfg;
  cfg.OversampleH = 1;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = true;
  if (file) {
    cfg.FontNo = file->index;
    if (ImFont* f = atlas.AddFontFromFileTTF(file->path.c_str(), size, &cfg, ranges)) return f;
  }
  cfg.SizePixels = size;
  return atlas.AddFontDefault(&cfg);
}

void merge_font(ImFontAtlas& atlas, const FontFile& file, float size, const ImWchar* ranges) {
  ImFontConfig cfg;
  cfg.MergeMode = true;
  cfg.OversampleH = 1;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = true;
  cfg.FontNo = file.index;
  atlas.AddFontFromFileTTF(file.path.c_str(), size, &cfg, ranges);
}

// Every glyph of a monospace font beyond ASCII takes the cells the editor
// gives its character (two for CJK and emoji), centred in them, so text
// drawn by the toolkit keeps to the editor's grid. A colour picture always
// takes two.
void fit_to_grid(ImFont& font) {
  const ImFontGlyph* m = font.FindGlyphNoFallback('M');
  if (!m) return;
  const float cell = m->AdvanceX;
  for (ImFontGlyph& glyph : font.Glyphs) {
    if (glyph.Codepoint < 0x80 || is_zero_width(static_cast<ImWchar>(glyph.Codepoint))) continue;
    char utf8[5] = {};
    ImTextCharToUtf8(utf8, glyph.Codepoint);
    // Combining marks keep the font's own placement over the character before.
    const std::string after_letter = std::string("a") + utf8;
    if (next_cluster(after_letter, 0) != 1) continue;
    const int cells = glyph.Colored ? 2 : cluster_cells(utf8);
    const float advance = cell * static_cast<float>(cells);
    if (glyph.AdvanceX == advance) continue;
    const float shift = std::floor((advance - glyph.AdvanceX) / 2.0f);
    glyph.X0 += shift;
    glyph.X1 += shift;
    glyph.AdvanceX = advance;
  }
}

// The fonts of the atlas; font(FontRole) finds them by position.
struct RoleRequest {
  float size;
  const ImWchar* ranges;
  bool monospace;
  bool editor;  // what users type shows in it: CJK and typed emoji too
  bool extra;   // takes the characters wished for on screen
  bool emoji;   // draws our labels' emoji (line numbers need none, and
                // each font with emoji carries lookup tables up to U+1FAFF)
};
constexpr std::size_t kRoles = 4;
std::array<RoleRequest, kRoles> role_requests() {
  return {{{kUiSize, ui_ranges(), false, false, true, true},
           {kHeadingSize, ui_ranges(), false, false, true, true},
           {kMonoSize, code_ranges(), true, true, true, true},
           {kMonoSmallSize, digit_ranges(), true, false, false, false}}};
}

// Everything an atlas depends on besides the font files: a cached atlas
// serves only the same request.
std::string recipe(const std::set<char32_t>& extra, bool with_cjk) {
  std::string out = "atlas " + std::to_string(kAtlasRecipeVersion) + " toolkit " + std::to_string(IMGUI_VERSION_NUM);
  const auto list = [&out](const ImWchar* begin, const ImWchar* end) {
    for (const ImWchar* p = begin; p != end; ++p) out += ' ' + std::to_string(static_cast<unsigned>(*p));
  };
  for (const RoleRequest& r : role_requests()) {
    out += "\nrole " + std::to_string(r.size) + (r.monospace ? " mono" : "") + (r.editor ? " editor" : "") +
           (r.extra ? " extra" : "") + (r.emoji ? " emoji" : "") + " ranges";
    const ImWchar* end = r.ranges;
    while (*end) ++end;
    list(r.ranges, end);
  }
  out += "\nemoji";
  list(std::begin(kEmoji), std::end(kEmoji));
  out += "\ntyped";
  list(std::begin(kTypedEmoji), std::end(kTypedEmoji));
  out += with_cjk ? "\ncjk common" : "\ncjk none";
  out += "\nextra";
  for (const char32_t c : extra) out += ' ' + std::to_string(static_cast<unsigned>(c));
  return out;
}

// Builds the atlas from the installed fonts; gives the files (font files and
// what decided on them) that the result depends on.
std::vector<std::string> build_atlas(ImGuiIO& io, const std::set<char32_t>& extra, bool with_cjk) {
  ImFontAtlas& atlas = *io.Fonts;
  atlas.Clear();
  // The texture lives twice (here and in the graphics driver): no rows
  // beyond the last glyph.
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  const FontConfig config = load_font_config();
  const FoundFonts found = find_fonts(config.get());
  std::vector<std::string> inputs = font_config_inputs(config.get());

  struct Role {
    std::optional<FontFile> file;
    RoleRequest request;
  };
  const std::array<RoleRequest, kRoles> requests = role_requests();
  const Role roles[] = {{found.sans, requests[0]}, {found.sans, requests[1]}, {found.mono, requests[2]},
                        {found.mono, requests[3]}};
  // Glyph ranges must live until the atlas is built.
  const std::vector<ImWchar> cjk = with_cjk ? cjk_ranges(atlas) : std::vector<ImWchar>{};

  std::optional<EmojiRasterizer> emoji;
  if (found.emoji) emoji.emplace(*found.emoji);

  // Wished-for characters come in colour where the emoji font has them,
  // else from the first text font of the family that has them.
  std::vector<ImWchar> coloured_extra;
  std::vector<char32_t> text_extra;
  for (const char32_t c : extra) {
    if (emoji && emoji->colored() && emoji->aspect(static_cast<ImWchar>(c)) > 0)
      coloured_extra.push_back(static_cast<ImWchar>(c));
    else
      text_extra.push_back(c);
  }
  const std::vector<Fallback> mono_extra = find_fallbacks(config.get(), "monospace", text_extra);
  const std::vector<Fallback> sans_extra = find_fallbacks(config.get(), "sans-serif", text_extra);

  for (const auto* file : {&found.sans, &found.mono, &found.emoji})
    if (*file) inputs.push_back((*file)->path);
  if (with_cjk && found.cjk) inputs.push_back(found.cjk->path);
  for (const auto* fallbacks : {&mono_extra, &sans_extra})
    for (const Fallback& f : *fallbacks) inputs.push_back(f.file.path);

  std::vector<PendingEmoji> pending;
  for (const Role& role_file : roles) {
    const RoleRequest& role = role_file.request;
    ImFont* font = add_text_font(atlas, role_file.file, role.size, role.ranges);
    if (role.editor && with_cjk && found.cjk) merge_font(atlas, *found.cjk, role.size, cjk.data());
    if (role.extra)
      for (const Fallback& f : role.monospace ? mono_extra : sans_extra)
        merge_font(atlas, f.file, role.size, f.ranges.data());
    if (!emoji || !role.emoji) continue;
    if (!emoji->colored()) {
      // A monochrome emoji font rasterises like any other font.
      static const ImWchar emoji_ranges[] = {0x2300, 0x27BF, 0x1F300, 0x1FAFF, 0};
      merge_font(atlas, *found.emoji, role.size, emoji_ranges);
      continue;
    }
    const int height = static_cast<int>(std::lround(role.size * 0.9f));
    std::vector<ImWchar> coloured(std::begin(kEmoji), std::end(kEmoji));
    if (role.editor) coloured.insert(coloured.end(), std::begin(kTypedEmoji), std::end(kTypedEmoji));
    if (role.extra) coloured.insert(coloured.end(), coloured_extra.begin(), coloured_extra.end());
    std::sort(coloured.begin(), coloured.end());
    coloured.erase(std::unique(coloured.begin(), coloured.end()), coloured.end());
    for (const ImWchar c : coloured) {
      if (is_zero_width(c)) {
        pending.push_back({atlas.AddCustomRectFontGlyph(font, c, 1, 1, 0.0f), font, c, 1, 1, {}});
        continue;
      }
      const float aspect = emoji->aspect(c);
      if (aspect <= 0) continue;
      const int width = static_cast<int>(std::lround(height * aspect));
      const ImVec2 offset(1.0f, std::floor((role.size - static_cast<float>(height)) / 2.0f));
      pending.push_back({atlas.AddCustomRectFontGlyph(font, c, width, height, static_cast<float>(width) + 2.0f, offset),
                         font, c, width, height, {}});
    }
  }

  // Decoding and scaling the colour pictures takes about half as long as
  // the atlas build, which needs only their sizes: both run at once. The
  // build touches neither `pending` nor the rasterizer.
  std::thread painter;
  if (emoji && !pending.empty()) {
    painter = std::thread([&rasterizer = *emoji, &pending] {
      for (PendingEmoji& p : pending)
        if (!is_zero_width(p.codepoint)) p.bitmap = rasterizer.render(p.codepoint, p.width, p.height);
    });
  }
  atlas.Build();
  if (painter.joinable()) painter.join();

  unsigned char* pixels = nullptr;
  int tex_width = 0, tex_height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &tex_width, &tex_height);
  for (const PendingEmoji& p : pending) {
    const ImFontAtlasCustomRect& rect = *atlas.GetCustomRectByIndex(p.rect);
    auto* glyph = const_cast<ImFontGlyph*>(p.font->FindGlyphNoFallback(p.codepoint));
    if (!glyph) continue;
    if (is_zero_width(p.codepoint)) {
      for (int y = 0; y < rect.Height; ++y)
        for (int x = 0; x < rect.Width; ++x)
          pixels[((rect.Y + y) * tex_width + rect.X + x) * 4 + 3] = 0;
      glyph->Visible = 0;
      continue;
    }
    const EmojiBitmap& bitmap = p.bitmap;
    if (bitmap.width != rect.Width || bitmap.height != rect.Height) continue;
    for (int y = 0; y < rect.Height; ++y)
      std::copy_n(&bitmap.rgba[static_cast<std::size_t>(y) * rect.Width * 4], rect.Width * 4,
                  &pixels[((rect.Y + y) * tex_width + rect.X) * 4]);
    glyph->Colored = 1;
  }
  for (std::size_t i = 0; i < std::size(roles); ++i)
    if (roles[i].request.monospace) fit_to_grid(*atlas.Fonts[static_cast<int>(i)]);
  for (ImFont* f : atlas.Fonts) f->BuildLookupTable();
  // The drawing needs only the RGBA texture and the glyph tables: the font
  // files read into memory and the one-channel copy of the texture go.
  atlas.ClearInputData();
  IM_FREE(atlas.TexPixelsAlpha8);
  atlas.TexPixelsAlpha8 = nullptr;
  std::sort(inputs.begin(), inputs.end());
  inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
  return inputs;
}

}  // namespace

const ImWchar* emoji_glyphs() {
  static const auto list = [] {
    std::array<ImWchar, std::size(kEmoji) + 1> a{};
    std::copy(std::begin(kEmoji), std::end(kEmoji), a.begin());
    return a;
  }();
  return list.data();
}

AtlasSource configure_fonts(ImGuiIO& io, const std::set<char32_t>& extra, const std::filesystem::path& cache_dir) {
  const bool with_cjk = std::any_of(extra.begin(), extra.end(), is_cjk);
  const std::string wanted = recipe(extra, with_cjk);
  // Only the start-up atlas is kept: later ones depend on what this run
  // happened to show.
  const bool cacheable = !cache_dir.empty() && extra.empty();
  const std::filesystem::path file = cache_dir / "fonts.atlas";
  AtlasSource source = AtlasSource::built;
  if (std::optional<font_cache::Atlas> cached = cacheable ? font_cache::read(file, wanted) : std::nullopt;
      cached && restore_atlas(*io.Fonts, *cached)) {
    source = AtlasSource::cache;
  } else {
    const std::vector<std::string> inputs = build_atlas(io, extra, with_cjk);
    if (cacheable) {
      font_cache::Atlas built = snapshot_atlas(*io.Fonts);
      built.recipe = wanted;
      built.inputs = font_cache::stamp_inputs(inputs);
      if (const Status written = font_cache::write(file, built); !written)
        std::fprintf(stderr, "Note: the fonts could not be kept for the next start (%s): %s\n", file.c_str(),
                     written.error().message.c_str());
    }
  }
#if defined(__GLIBC__)
  // The scratch memory of the build (decoded emoji, the font lookup's
  // tables, the rasteriser's buffers) or of reading the cache is free now:
  // give it back rather than keep it for the rest of the run.
  malloc_trim(0);
#endif
  io.FontDefault = io.Fonts->Fonts.empty() ? nullptr : io.Fonts->Fonts[0];
  return source;
}

void release_font_pixels(ImGuiIO& io) {
  // The atlas stays built (the toolkit checks its flag, not the pixels).
  if (io.Fonts->TexID && io.Fonts->IsBuilt() && io.Fonts->TexPixelsRGBA32) io.Fonts->ClearTexData();
}

void want_glyphs(std::string_view text, const ImFont* font) {
  auto* wishes = static_cast<GlyphWishes*>(ImGui::GetIO().UserData);
  if (!wishes || !font) return;
  wishes->note(text, [font](char32_t c) { return font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr; });
}

ImFont* font(FontRole role) {
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const int index = static_cast<int>(role);
  if (index < atlas.Fonts.Size) return atlas.Fonts[index];
  return ImGui::GetFont();
}

}  // namespace oak::ui
