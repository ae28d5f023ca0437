#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/my_app.hpp"
#include "app/ui/fonts.hpp"
#include "support/gui/harness.hpp"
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
    // U+25CF, the unsaved-edits dot, is a text glyph of the UI font.
    const bool emoji =
        ((cp >= 0x2300 && cp <= 0x27BF) || (cp >= 0x1F000 && cp <= 0x1FAFF) || cp == 0xFE0F) && cp != 0x25CF;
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

TEST_F(ConfiguredFonts, EmojiAreColouredGlyphsInEveryRole) {
  for (const auto role : {ui::FontRole::Ui, ui::FontRole::Heading, ui::FontRole::Mono, ui::FontRole::MonoSmall}) {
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
// two cells of the editor's grid.
TEST_F(ConfiguredFonts, TypedTextHasGlyphsOnTheEditorsGrid) {
  const struct {
    const char* text;
    int cells;
  } cases[] = {
      {"é", 1}, {"ł", 1}, {"ß", 1}, {"Ω", 1}, {"λ", 1}, {"Ж", 1}, {"я", 1}, {"─", 1}, {"│", 1},
      {"╔", 1}, {"→", 1}, {"⇒", 1}, {"≤", 1}, {"≠", 1}, {"∞", 1}, {"€", 1}, {"™", 1}, {"²", 1},
      {"ệ", 1}, {"中", 2}, {"文", 2}, {"字", 2}, {"あ", 2}, {"カ", 2}, {"。", 2}, {"Ａ", 2},
      {"😀", 2}, {"🦀", 2}, {"👍", 2}, {"🚀", 2}, {"🔥", 2}, {"✨", 2},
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
  app.open_tabs.push_back({"/project/src/Ωmega中.rs", "// 点滅 🚦\nfn main() {}\n"});
  app.active_tab = 0;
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

}  // namespace
}  // namespace oak
