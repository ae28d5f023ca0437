/*
 * Exercises the on-disk cache of a font atlas: an atlas is encoded and written, then must come
 * back equal, or not at all. One small sample serves every test, and each rejection test spoils a
 * different layer: the encoded bytes, the values before encoding, or the files and request the
 * cache was made for. Table rows start from a fresh copy or a rewritten cache, so that no row
 * inherits the damage of an earlier one.
 */
#include "fonts/atlas_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "support/temp_dir.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using font_cache::Atlas;

// A small atlas of two fonts made from one font file.
Atlas sample_atlas(const fs::path& font_file) {
  Atlas a;
  a.recipe = "ui 16 ranges 32 126";
  // Stamps the inputs as they are at this moment, so the font file has to be in place before the
  // call. The second path does not exist; it is listed so that its later appearance makes the
  // cache stale.
  a.inputs = font_cache::stamp_inputs({font_file.string(), (font_file.parent_path() / "absent.conf").string()});
  a.width = 4;
  a.height = 2;
  // Gives 4 x 2 pixels of four bytes, 32 in all, counting up in sevens: 0, 7, 14, 21 and so on to
  // 217, which still fits a byte.
  for (std::uint8_t i = 0; i < 4 * 2 * 4; ++i) a.rgba.push_back(i * 7);
  a.extra_uvs = {0.125f, 0.25f, 0.5f, 0.5f, 0.75f, 1.0f};
  // The rejection table indexes into this shape: it needs two glyphs in the first font, at least
  // one in the second, and three or more entries in `extra_uvs`.
  a.fonts.push_back({16, 12, -4, 0xFFFD, 0x2026,
                     {{'A', false, true, 9, 0, 1, 8, 12, 0, 0, 0.5f, 1},
                      {0x1F4C1, true, true, 18, 1, 0, 17, 14, 0.5f, 0, 1, 1}}});
  a.fonts.push_back({11, 9, -2, '?', '.', {{'1', false, true, 7, 0, 1, 6, 9, 0, 0, 0.25f, 0.5f}}});
  return a;
}

class FontCacheFile : public ::testing::Test {
 protected:
  void SetUp() override { testing::write_file(font_, "pretend font data"); }
  // Has to stay ahead of the two paths, which are initialised from it in declaration order.
  testing::TempDir dir_;
  const fs::path font_ = dir_ / "fonts/Sans.ttf";
  const fs::path cache_ = dir_ / "cache/oakbench/fonts.atlas";
};

TEST_F(FontCacheFile, WhatIsWrittenIsReadBackWhileNothingChanged) {
  const Atlas a = sample_atlas(font_);
  ASSERT_TRUE(font_cache::write(cache_, a));  // creates the folders
  const auto back = font_cache::read(cache_, a.recipe);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, a);
  // Nothing but the cache file is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache_.parent_path()), fs::directory_iterator()), 1);
}

// Bytes that are no intact cache file of this version, however they came
// about: a killed write from an older program, a full disk, a bad sector.
TEST_F(FontCacheFile, DamagedBytesAreRejected) {
  const std::string good = font_cache::encode(sample_atlas(font_));
  ASSERT_TRUE(font_cache::decode(good).has_value());
  // Offset at which the body starts, 28. The rows below rely on the same layout: magic at 0,
  // version at 8, body size at 12.
  const std::size_t header = 8 + 4 + 8 + 8;
  // Finds the first four pixel bytes, 0, 7, 14 and 21. The explicit length is needed because the
  // text begins with a zero byte; without it the search string would be empty and match at offset
  // 0.
  const std::size_t pixels = good.find(std::string("\x00\x07\x0e\x15", 4));
  ASSERT_NE(pixels, std::string::npos);
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"empty", [](std::string& b) { b.clear(); }},
      {"other magic", [](std::string& b) { b[0] = 'X'; }},
      {"other version", [](std::string& b) { b[8] += 1; }},
      {"cut in the header", [&](std::string& b) { b.resize(header - 3); }},
      {"header only", [&](std::string& b) { b.resize(header); }},
      {"cut in the body", [](std::string& b) { b.resize(b.size() / 2); }},
      {"last byte missing", [](std::string& b) { b.pop_back(); }},
      {"a byte too many", [](std::string& b) { b.push_back('\0'); }},
      {"body size beyond the end", [](std::string& b) { b[12] = '\x7f'; }},
      {"a pixel changed", [&](std::string& b) { b[pixels + 5] ^= 0x10; }},
      {"a glyph coordinate changed", [](std::string& b) { b[b.size() - 5] ^= 0x01; }},
      {"body replaced by zeros", [&](std::string& b) { std::fill(b.begin() + header, b.end(), '\0'); }},
  };
  for (const auto& c : cases) {
    // Works on a copy, so `good` stays intact for the next row.
    std::string bytes = good;
    c.damage(bytes);
    EXPECT_FALSE(font_cache::decode(bytes).has_value()) << c.what;
  }
}

// Files that are intact as bytes (they pass the checksum) but describe
// something no build makes: sizes and counts out of range, values that
// would send the drawing outside the texture.
TEST_F(FontCacheFile, ImpossibleContentIsRejected) {
  // Every ordered comparison with NaN is false, so a range check that only asks whether a value is
  // too large would let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::function<void(Atlas&)> change;
  } cases[] = {
      {"no pixels", [](Atlas& a) { a.width = 0; }},
      {"side too large", [](Atlas& a) { a.width = 1u << 20; }},
      {"fewer pixels than the size says", [](Atlas& a) { a.rgba.resize(a.rgba.size() - 4); }},
      {"more pixels than the size says", [](Atlas& a) { a.rgba.resize(a.rgba.size() + 4); }},
      {"no fonts", [](Atlas& a) { a.fonts.clear(); }},
      {"texture coordinate past the edge", [](Atlas& a) { a.fonts[0].glyphs[1].u1 = 1.5f; }},
      {"texture coordinate not a number", [=](Atlas& a) { a.extra_uvs[2] = nan; }},
      {"glyph box not a number", [=](Atlas& a) { a.fonts[1].glyphs[0].x1 = nan; }},
      {"font size zero", [](Atlas& a) { a.fonts[1].size = 0; }},
      {"no such character", [](Atlas& a) { a.fonts[0].glyphs[0].codepoint = 0x110000; }},
  };
  for (const auto& c : cases) {
    Atlas a = sample_atlas(font_);
    // The change comes before encoding, so the checksum fits the altered content and only a check
    // of the values can refuse it. For example, 0x110000 is one past the last Unicode code point.
    c.change(a);
    EXPECT_FALSE(font_cache::decode(font_cache::encode(a)).has_value()) << c.what;
  }
}

// A cache made from other fonts or for another request is not used.
TEST_F(FontCacheFile, StaleOrForeignCachesAreNotUsed) {
  const std::string recipe = sample_atlas(font_).recipe;
  const struct {
    const char* what;
    std::function<void()> change;
    std::string recipe;
  } cases[] = {
      {"nothing changed", [] {}, recipe},
      {"another request", [] {}, recipe + " 0x4E2D"},
      {"font file rewritten", [&] { testing::write_file(font_, "other font data, longer"); }, recipe},
      {"font file removed", [&] { fs::remove(font_); }, recipe},
      {"a file that was absent appeared", [&] { testing::write_file(dir_ / "fonts/absent.conf", "<fontconfig/>"); },
       recipe},
      {"cache removed", [&] { fs::remove(cache_); }, recipe},
      {"cache truncated", [&] { fs::resize_file(cache_, fs::file_size(cache_) - 1); }, recipe},
  };
  for (const auto& c : cases) {
    // Puts everything back before each row: the font's first content, no absent.conf, and a cache
    // stamped from that state. Otherwise a leftover from one row would make the next one stale for
    // the wrong reason.
    testing::write_file(font_, "pretend font data");
    fs::remove(dir_ / "fonts/absent.conf");
    ASSERT_TRUE(font_cache::write(cache_, sample_atlas(font_)));
    c.change();
    // The label decides the expectation: the row "nothing changed" must be read back and the
    // others must not, so renaming it flips its result. That row also shows that the rest fail
    // because of their change.
    EXPECT_EQ(font_cache::read(cache_, c.recipe).has_value(), std::string(c.what) == "nothing changed") << c.what;
  }
}

TEST_F(FontCacheFile, AWriteThatFailsSaysWhy) {
  // A plain file now holds the name of a parent folder of the cache path, so that folder cannot be
  // created.
  testing::write_file(dir_ / "cache", "a file where the folder should be");
  const Status written = font_cache::write(cache_, sample_atlas(font_));
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message.find("cache"), std::string::npos) << written.error().message;
}

}  // namespace
}  // namespace oak
