/*
 * Tests the choice of colours for a picture and the lookup of the nearest palette entry. Chosen
 * colours are placed between fixed ones to form a 256-entry palette, and the mapper then answers
 * with an index into that whole palette. Its answers are compared with an exhaustive search on
 * pseudo-random colours.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "colour/color_quantizer.h"
#include "colour/palette_mapper.h"

namespace tarvex {
namespace {

std::uint32_t Pack(const TRgb& c) {
  return 0xFF000000u | c.red << 16 | c.green << 8 | c.blue;
}

// The set drops repeated draws, so the loop runs until there are exactly enough different colours.
// They are returned in ascending order, not in the order drawn.
std::vector<std::uint32_t> DistinctColors(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::set<std::uint32_t> colors;
  while (colors.size() < count) colors.insert(0xFF000000u | (random() & 0xFFFFFF));
  return {colors.begin(), colors.end()};
}

TEST(ColorQuantizerTest, KeepsEveryColourOfAPictureWithFewEnough) {
  // Colours one step apart on every channel, and two far apart.
  const std::vector<std::uint32_t> nearAndFar = {0xFF101010, 0xFF101011, 0xFF101110,
                                                 0xFF111010, 0xFF000000, 0xFFFFFFFF};
  const std::vector<std::vector<std::uint32_t>> pictures = {
      {0xFF123456}, nearAndFar, DistinctColors(236, 1), DistinctColors(100, 2)};
  for (const auto& colors : pictures) {
    TColorQuantizer quantizer;
    // Adding the same pixels three times raises how often each colour occurs, but must not change
    // which colours are delivered.
    for (int repeat = 0; repeat < 3; ++repeat) quantizer.AddPixels(colors);
    std::set<std::uint32_t> got;
    for (const TRgb& c : quantizer.Colors()) got.insert(Pack(c));
    EXPECT_EQ(got, std::set<std::uint32_t>(colors.begin(), colors.end()));
  }
}

TEST(ColorQuantizerTest, DeliversAtMostTheColoursAsked) {
  for (std::size_t wanted : {std::size_t{1}, std::size_t{2}, std::size_t{17}, MaxChosenColors}) {
    TColorQuantizer quantizer(wanted);
    quantizer.AddPixels(DistinctColors(5000, 3));
    const auto colors = quantizer.Colors();
    EXPECT_LE(colors.size(), wanted);
    // The result may fall short by up to seven colours: 17 wanted allows 10 to 17. For 1 or 2
    // wanted, at least one is required, which also keeps the unsigned subtraction from wrapping.
    EXPECT_GE(colors.size(), wanted > 7 ? wanted - 7 : 1);
  }
  TColorQuantizer empty;
  EXPECT_TRUE(empty.Colors().empty());
}

TEST(PaletteMapperTest, FindsTheNearestEntryAndTheLowestOfEqualOnes) {
  std::mt19937 random(9);
  std::vector<TRgb> chosen;
  for (int i = 0; i < 236; ++i) {
    chosen.push_back({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                      static_cast<std::uint8_t>(random())});
  }
  chosen[40] = chosen[3];  // equal entries: the lower index wins
  const TPalette palette = OptimizedPalette(chosen);
  TPaletteMapper mapper(palette);
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t rgb = random() & 0xFFFFFF;
    std::size_t best = 0;
    std::int64_t bestDistance = INT64_MAX;
    // The search covers the fixed entries as well as the chosen ones, as the mapper must.
    for (std::size_t k = 0; k < PaletteSize; ++k) {
      const std::int64_t dr = palette[k].red - static_cast<int>(rgb >> 16 & 0xFF);
      const std::int64_t dg = palette[k].green - static_cast<int>(rgb >> 8 & 0xFF);
      const std::int64_t db = palette[k].blue - static_cast<int>(rgb & 0xFF);
      const std::int64_t d = dr * dr + dg * dg + db * db;
      // Taking only a smaller distance leaves the first of several equal entries in place.
      if (d < bestDistance) {
        bestDistance = d;
        best = k;
      }
    }
    ASSERT_EQ(mapper.NearestIndex(rgb), best) << std::hex << rgb;
  }
  // Asks for the repeated colour directly, since random queries may miss it. The argument has its
  // alpha byte set here, unlike the queries above.
  EXPECT_EQ(mapper.NearestIndex(Pack(chosen[3])), FirstChosenEntry + 3);
}

TEST(OptimizedPaletteTest, StaticColoursAroundTheChosenOnes) {
  // The single chosen colour lands in entry 10, and the unused entries up to 245 are black.
  // Entries 246 to 255 hold fixed colours again.
  const TPalette palette = OptimizedPalette(std::vector<TRgb>{{1, 2, 3}});
  EXPECT_EQ(palette[0], (TRgb{0, 0, 0}));
  EXPECT_EQ(palette[7], (TRgb{0xC0, 0xC0, 0xC0}));
  EXPECT_EQ(palette[10], (TRgb{1, 2, 3}));
  EXPECT_EQ(palette[11], (TRgb{0, 0, 0}));
  EXPECT_EQ(palette[245], (TRgb{0, 0, 0}));
  EXPECT_EQ(palette[246], (TRgb{0xFF, 0xFB, 0xF0}));
  EXPECT_EQ(palette[255], (TRgb{0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace tarvex
