#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <cstring>
#include <sstream>

#include "app/my_app.hpp"
#include "support/gui/harness.hpp"
#include "support/temp_dir.hpp"
#include "ui/fonts.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

std::set<char32_t> listed_emoji() {
  std::set<char32_t> out;
  for (const ImWchar* p = ui::emoji_glyphs(); *p; ++p) out.insert(*p);
  return out;
}

// Code points of the emoji blocks in a UTF-8 text.
std::set<char32_t> emoji_in(const std::string& s) {
  std::set<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = decode_utf8(s, i);
    const char32_t cp = c.cp;
    i += c.len;
    // U+25CF, the unsaved-edits dot, and the box drawing and block elements
    // (U+2500 to U+259F, a memory bar's cells) are text glyphs of the UI font.
    const bool text_glyph = cp == 0x25CF || (cp >= 0x2500 && cp <= 0x259F);
    const bool emoji =
        ((cp >= 0x2300 && cp <= 0x27BF) || (cp >= 0x1F000 && cp <= 0x1FAFF) || cp == 0xFE0F) && !text_glyph;
    if (emoji) out.insert(cp);
  }
  return out;
}

TEST(Fonts, EveryEmojiInTheSourcesIsInTheAtlasList) {
  const std::set<char32_t> listed = listed_emoji();
  const std::filesystem::path src = std::filesystem::path(OAKBENCH_SOURCE_DIR) / "src";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    for (const char32_t cp : emoji_in(ss.str()))
      EXPECT_TRUE(listed.count(cp)) << "U+" << std::hex << static_cast<unsigned>(cp) << " in " << entry.path();
  }
}

class ConfiguredFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = ImGui::CreateContext();
    ui::configure_fonts(ImGui::GetIO());
  }
  void TearDown() override { ImGui::DestroyContext(ctx_); }
  ImGuiContext* ctx_ = nullptr;
};

// Every font that draws text with emoji; line numbers have none.
TEST_F(ConfiguredFonts, EmojiAreColouredGlyphsInEveryTextRole) {
  for (const auto role : {ui::FontRole::Ui, ui::FontRole::Heading, ui::FontRole::Mono}) {
    ImFont* font = ui::font(role);
    for (const char32_t cp : {0x1F4C1, 0x1F5D1, 0x274C, 0x2699}) {
      const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(cp));
      ASSERT_NE(g, nullptr) << std::hex << static_cast<unsigned>(cp);
      EXPECT_TRUE(g->Colored) << std::hex << static_cast<unsigned>(cp);
      EXPECT_GT(g->X1 - g->X0, 4.0f);
    }
  }
}

TEST_F(ConfiguredFonts, VariationSelectorIsInvisibleAndTakesNoSpace) {
  ImFont* font = ui::font(ui::FontRole::Ui);
  const ImFontGlyph* g = font->FindGlyphNoFallback(0xFE0F);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->AdvanceX, 0.0f);
  EXPECT_FALSE(g->Visible);
  const float gear = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, "⚙").x;
  EXPECT_EQ(font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, "⚙️").x, gear);
}

TEST_F(ConfiguredFonts, EmojiTakeTwoCellsInTheMonospaceFont) {
  ImFont* mono = ui::font(ui::FontRole::Mono);
  const float cell = mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0, "M").x;
  EXPECT_FLOAT_EQ(mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0, "📁").x, 2 * cell);
  EXPECT_FLOAT_EQ(mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0, "ab").x, 2 * cell);
}

// Text a developer types into comments, strings and prompts: each has a
// glyph of its own in the editor's font (no U+FFFD box), and wide ones take
// two cells of the editor's grid. (CJK text comes on first use, below.)
TEST_F(ConfiguredFonts, TypedTextHasGlyphsOnTheEditorsGrid) {
  const struct {
    const char* text;
    int cells;
  } cases[] = {
      {"é", 1}, {"ł", 1}, {"ß", 1}, {"Ω", 1}, {"λ", 1}, {"Ж", 1}, {"я", 1}, {"─", 1}, {"│", 1},
      {"╔", 1}, {"→", 1}, {"⇒", 1}, {"≤", 1}, {"≠", 1}, {"∞", 1}, {"€", 1}, {"™", 1}, {"²", 1},
      {"ệ", 1}, {"😀", 2}, {"🦀", 2}, {"👍", 2}, {"🚀", 2}, {"🔥", 2}, {"✨", 2},
  };
  ImFont* mono = ui::font(ui::FontRole::Mono);
  const float cell = mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0, "M").x;
  for (const auto& c : cases) {
    const char32_t cp = decode_utf8(c.text, 0).cp;
    const ImFontGlyph* glyph = mono->FindGlyphNoFallback(static_cast<ImWchar>(cp));
    ASSERT_NE(glyph, nullptr) << c.text;
    EXPECT_TRUE(glyph->Visible) << c.text;
    EXPECT_FLOAT_EQ(mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0, c.text).x, c.cells * cell) << c.text;
  }
  EXPECT_TRUE(mono->FindGlyphNoFallback(0x1F980)->Colored);
}

TEST_F(ConfiguredFonts, HeadingIsLargerThanCodeAndLineNumbersSmaller) {
  EXPECT_GT(ui::font(ui::FontRole::Heading)->FontSize, ui::font(ui::FontRole::Mono)->FontSize);
  EXPECT_LT(ui::font(ui::FontRole::MonoSmall)->FontSize, ui::font(ui::FontRole::Mono)->FontSize);
  EXPECT_EQ(ui::font(ui::FontRole::Mono)->FontSize, 14.0f);
}

// Characters outside the ranges built at start-up: a rare ideograph and an
// emoji in a file, and a Greek and an ideograph in a file name, which the
// proportional font of the tree does not start with.
TEST(FontsOnDemand, CharactersOnScreenGetGlyphsFromTheNextFrameOn) {
  MyApp app;
  app.documents.open_tabs.push_back({"/project/src/Ωmega中.rs", "// 点滅 🚦\nfn main() {}\n"});
  app.documents.active_tab = 0;
  testing::GuiHarness h(app);
  h.frames(3);

  ImFont* mono = ui::font(ui::FontRole::Mono);
  const float cell = mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0, "M").x;
  const ImFontGlyph* ideograph = mono->FindGlyphNoFallback(0x6EC5);  // 滅
  ASSERT_NE(ideograph, nullptr);
  EXPECT_TRUE(ideograph->Visible);
  EXPECT_FLOAT_EQ(mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0, "滅").x, 2 * cell);
  const ImFontGlyph* signal = mono->FindGlyphNoFallback(0x1F6A6);  // 🚦
  ASSERT_NE(signal, nullptr);
  EXPECT_TRUE(signal->Colored);
  EXPECT_FLOAT_EQ(mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0, "🚦").x, 2 * cell);
  EXPECT_NE(ui::font(ui::FontRole::Ui)->FindGlyphNoFallback(0x4E2D), nullptr);  // 中 in the tab's label
  // Once there, nothing more is asked for.
  EXPECT_FALSE(app.glyph_wishes.fresh());
}

// The start-up atlas has no CJK glyphs; the first CJK character on screen
// brings the everyday ones along, each two cells wide, so that the next
// ones need no rebuild.
TEST(FontsOnDemand, CjkTextBringsTheEverydayIdeographsAlong) {
  MyApp app;
  testing::GuiHarness h(app);
  // The tests share one atlas: start from the one a start-up builds.
  ImGui::GetIO().Fonts->Clear();
  h.frames(2);
  EXPECT_EQ(ui::font(ui::FontRole::Mono)->FindGlyphNoFallback(0x4E2D), nullptr);  // 中

  // One rare ideograph on screen.
  app.documents.open_tabs.push_back({"/project/src/main.rs", "// 滅\nfn main() {}\n"});
  app.documents.active_tab = 0;
  h.frames(3);
  ImFont* mono = ui::font(ui::FontRole::Mono);
  const float cell = mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0, "M").x;
  for (const char* text : {"中", "文", "字", "あ", "カ", "。", "Ａ"}) {
    const ImFontGlyph* glyph = mono->FindGlyphNoFallback(static_cast<ImWchar>(decode_utf8(text, 0).cp));
    ASSERT_NE(glyph, nullptr) << text;
    EXPECT_TRUE(glyph->Visible) << text;
    EXPECT_FLOAT_EQ(mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0, text).x, 2 * cell) << text;
  }
}

// Fonts of a context of their own, built with a cache folder.
struct FontsIn {
  explicit FontsIn(const std::filesystem::path& cache_dir) : ctx(ImGui::CreateContext()) {
    ImGui::SetCurrentContext(ctx);
    source = ui::configure_fonts(ImGui::GetIO(), {}, cache_dir);
  }
  ~FontsIn() { ImGui::DestroyContext(ctx); }
  FontsIn(const FontsIn&) = delete;
  FontsIn& operator=(const FontsIn&) = delete;
  ImGuiContext* ctx;
  ui::AtlasSource source;
};

void expect_same_atlas(const ImFontAtlas& a, const ImFontAtlas& b) {
  ASSERT_EQ(a.Fonts.Size, b.Fonts.Size);
  ASSERT_EQ(a.TexWidth, b.TexWidth);
  ASSERT_EQ(a.TexHeight, b.TexHeight);
  ASSERT_NE(a.TexPixelsRGBA32, nullptr);
  ASSERT_NE(b.TexPixelsRGBA32, nullptr);
  EXPECT_EQ(std::memcmp(a.TexPixelsRGBA32, b.TexPixelsRGBA32, std::size_t(a.TexWidth) * a.TexHeight * 4), 0);
  EXPECT_EQ(a.TexUvWhitePixel.x, b.TexUvWhitePixel.x);
  EXPECT_EQ(a.TexUvLines[1].z, b.TexUvLines[1].z);
  for (int i = 0; i < a.Fonts.Size; ++i) {
    const ImFont& fa = *a.Fonts[i];
    const ImFont& fb = *b.Fonts[i];
    EXPECT_EQ(fa.FontSize, fb.FontSize);
    EXPECT_EQ(fa.Ascent, fb.Ascent);
    EXPECT_EQ(fa.FallbackChar, fb.FallbackChar);
    ASSERT_EQ(fa.Glyphs.Size, fb.Glyphs.Size) << "font " << i;
    // In the same order: a character with a text glyph and a colour one
    // (U+2699, say) is drawn with the one that comes last.
    for (int g = 0; g < fa.Glyphs.Size; ++g) {
      const ImFontGlyph& ga = fa.Glyphs[g];
      const ImFontGlyph* gb = &fb.Glyphs[g];
      ASSERT_EQ(ga.Codepoint, gb->Codepoint) << "glyph " << g;
      EXPECT_EQ(ga.Colored, gb->Colored);
      EXPECT_EQ(ga.Visible, gb->Visible);
      EXPECT_EQ(ga.AdvanceX, gb->AdvanceX);
      EXPECT_EQ(ga.X0, gb->X0);
      EXPECT_EQ(ga.Y1, gb->Y1);
      EXPECT_EQ(ga.U0, gb->U0);
      EXPECT_EQ(ga.V1, gb->V1);
    }
  }
}

TEST(FontCache, ASecondStartDrawsFromTheCacheWhatTheFirstBuilt) {
  testing::TempDir dir;
  FontsIn cold(dir.path());
  EXPECT_EQ(cold.source, ui::AtlasSource::built);
  ASSERT_TRUE(std::filesystem::exists(dir / "fonts.atlas"));
  FontsIn warm(dir.path());
  EXPECT_EQ(warm.source, ui::AtlasSource::cache);
  expect_same_atlas(*cold.ctx->IO.Fonts, *warm.ctx->IO.Fonts);

  // The cached fonts draw: emoji in colour, a label measured as before.
  const char* label = "▶ Run Prompt 🩹 Fix with Model";
  const auto label_width = [label](ImGuiContext* ctx) {
    ImGui::SetCurrentContext(ctx);
    const ImFont* f = ui::font(ui::FontRole::Ui);
    EXPECT_TRUE(f->FindGlyphNoFallback(0x1FA79)->Colored);  // 🩹
    return f->CalcTextSizeA(f->FontSize, FLT_MAX, 0, label).x;
  };
  EXPECT_EQ(label_width(warm.ctx), label_width(cold.ctx));
}

// A damaged cache is never trusted: the fonts are built as on a first start
// and the cache is written again.
TEST(FontCache, ADamagedCacheIsBuiltAgain) {
  testing::TempDir dir;
  { FontsIn first(dir.path()); }
  const std::filesystem::path file = dir / "fonts.atlas";
  std::filesystem::resize_file(file, std::filesystem::file_size(file) / 3);
  {
    FontsIn damaged(dir.path());
    EXPECT_EQ(damaged.source, ui::AtlasSource::built);
    EXPECT_TRUE(ui::font(ui::FontRole::Mono)->FindGlyphNoFallback(0x1F980)->Colored);  // 🦀
  }
  FontsIn again(dir.path());
  EXPECT_EQ(again.source, ui::AtlasSource::cache);
}

}  // namespace
}  // namespace oak
