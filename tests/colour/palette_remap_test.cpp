/*
 * Covers the way from a BMP's stored palette to a new BMP that uses the same palette. The palette
 * is read from file bytes, pixels are mapped to its entries with or without dithering, and the
 * encoder writes indices and palette bytes out again. The raw bytes travel beside the decoded
 * colours, because the written file must repeat them exactly, the reserved byte included. Random
 * input comes from fixed seeds, so each run sees the same data.
 */
#include "colour/palette_remap.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "colour/bmp_writer.h"

namespace tarvex {
namespace {

// Palette bytes of `count` colours: blue, green, red and a reserved byte that is not zero, so
// that a writer that rebuilds the bytes from the colours is caught.
std::vector<std::uint8_t> PaletteBytes(std::size_t count, std::uint32_t seed) {
  // The standard fixes the sequence of this generator for a given seed, so the palettes do not
  // differ between platforms.
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) bytes.push_back(static_cast<std::uint8_t>(random()));
    bytes.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  }
  return bytes;
}

TBmpPalette PaletteOf(const std::vector<std::uint8_t>& bytes) {
  TBmpPalette palette;
  palette.bytes = bytes;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // The file order is blue, green, red, reserved, while the colour type takes red first, hence
    // the descending offsets.
    palette.colours.push_back({bytes[i + 2], bytes[i + 1], bytes[i]});
  }
  return palette;
}

// Packs a colour as 0xAARRGGBB with full alpha, the form in which the pixels are handed to the
// remapper.
std::uint32_t Pixel(const TRgb& c) {
  return 0xFF000000u | std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
}

// A BMP's first bytes: the file header and a 40-byte information header.
std::vector<std::uint8_t> Header(std::uint16_t bits, std::uint32_t used,
                                 std::uint32_t headerBytes = 40) {
  // At least 54 bytes are set aside at first, so that the writes at offsets 28 and 46 stay inside
  // the buffer even for a 12-byte header. The resize below then cuts the file to its real length,
  // 26 bytes in that case.
  std::vector<std::uint8_t> file(14 + std::max<std::uint32_t>(headerBytes, 40), 0);
  file[0] = 'B';
  file[1] = 'M';
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(14, headerBytes);
  file[28] = static_cast<std::uint8_t>(bits);
  put32(46, used);
  file.resize(14 + headerBytes);
  return file;
}

TEST(BmpPaletteTest, ReadsTheStoredColoursInTheirOrderOrRefusesTheFile) {
  struct Case {
    const char* what;
    std::uint16_t bits;
    std::uint32_t used;
    std::uint32_t headerBytes;
    std::size_t paletteBytesPresent;
    std::optional<std::size_t> colours;
  };
  // A used count of 0 stands for all the colours the bit depth can address, so 4 bits give 16 and
  // 1 bit gives 2. The cut palette has 1020 bytes, one entry short of 256, and 17 colours are one
  // more than 4 bits can address.
  const Case cases[] = {
      {"8 bits, all colours", 8, 0, 40, 1024, 256},
      {"8 bits, 16 used", 8, 16, 40, 64, 16},
      {"4 bits", 4, 0, 40, 64, 16},
      {"1 bit", 1, 0, 40, 8, 2},
      {"a 124-byte header", 8, 3, 124, 12, 3},
      {"the palette cut short", 8, 0, 40, 1020, std::nullopt},
      {"more colours than 4 bits address", 4, 17, 40, 68, std::nullopt},
      {"true colour", 24, 0, 40, 0, std::nullopt},
      {"an OS/2 1.x header", 8, 0, 12, 768, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> file = Header(c.bits, c.used, c.headerBytes);
    const std::vector<std::uint8_t> stored = PaletteBytes(c.paletteBytesPresent / 4, 3);
    file.insert(file.end(), stored.begin(), stored.end());
    const auto palette = BmpPaletteOf(file);
    ASSERT_EQ(palette.has_value(), c.colours.has_value());
    // For a refused file there is nothing further to compare.
    if (!palette) continue;
    ASSERT_EQ(palette->colours.size(), *c.colours);
    EXPECT_EQ(palette->bytes,
              std::vector<std::uint8_t>(stored.begin(), stored.begin() + *c.colours * 4));
    // The last entry shows both the channel order and the end of the table: with 16 colours, red,
    // green and blue are bytes 62, 61 and 60.
    EXPECT_EQ(palette->colours.back(), (TRgb{stored[*c.colours * 4 - 2], stored[*c.colours * 4 - 3],
                                             stored[*c.colours * 4 - 4]}));
  }
  EXPECT_FALSE(BmpPaletteOf({}));
  // Only the first letter is wrong. The 1024 bytes added below leave room for a full palette, so a
  // short file cannot be the reason for the refusal.
  std::vector<std::uint8_t> notBmp = Header(8, 0);
  notBmp[0] = 'X';
  notBmp.resize(notBmp.size() + 1024);
  EXPECT_FALSE(BmpPaletteOf(notBmp));
}

TEST(PaletteRemapTest, TheWrittenBmpCarriesThePaletteBytesUnchanged) {
  for (const std::size_t count :
       {std::size_t{1}, std::size_t{16}, std::size_t{200}, std::size_t{256}}) {
    SCOPED_TRACE(count);
    const TBmpPalette palette = PaletteOf(PaletteBytes(count, 11));
    std::vector<std::uint32_t> pixels;
    for (int i = 0; i < 5 * 3; ++i)
      pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(i) * 0x111111u);
    const TRemappedPicture picture = RemapToPalette(palette, 5, pixels, true);
    const std::vector<std::uint8_t> bmp =
        EncodeBmp8(picture.width, picture.height, picture.pixels, picture.palette.bytes);
    EXPECT_EQ(bmp.size(), Bmp8FileSize(5, 3, count));
    // Two bytes of the offset are enough, since the largest value here is 54 + 1024 = 1078.
    EXPECT_EQ(bmp[10] | bmp[11] << 8, 54 + 4 * count) << "the pixels follow the palette";
    const auto read = BmpPaletteOf(bmp);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes, palette.bytes);
    for (const std::uint8_t index : picture.pixels) EXPECT_LT(index, count);
  }
}

TEST(PaletteRemapTest, PixelsOfThePalettesOwnColoursMapExactlyWithAndWithoutDither) {
  std::vector<std::uint8_t> bytes = PaletteBytes(40, 5);
  // Colour 30 repeats colour 12: the first of the two is taken.
  std::copy_n(bytes.begin() + 12 * 4, 3, bytes.begin() + 30 * 4);
  // Only three bytes were copied, so entries 12 and 30 share a colour but keep their own reserved
  // bytes.
  const TBmpPalette palette = PaletteOf(bytes);
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> expected;
  std::mt19937 random(9);
  for (int i = 0; i < 64 * 32; ++i) {
    std::uint8_t index = static_cast<std::uint8_t>(random() % 40);
    // Even pixels get an alpha of 0 and odd ones keep 255. Both must map to the same index, so
    // alpha has no say in the match.
    pixels.push_back(Pixel(palette.colours[index]) & (i % 2 ? 0xFFFFFFFFu : 0x00FFFFFFu));
    expected.push_back(index == 30 ? 12 : index);
  }
  EXPECT_TRUE(UsesOnlyPaletteColours(palette.colours, pixels));
  for (const bool dither : {false, true}) {
    EXPECT_EQ(RemapToPalette(palette, 64, pixels, dither).pixels, expected) << dither;
  }
  // One step of blue on a single pixel is enough to change the answer.
  pixels[100] ^= 1;
  EXPECT_FALSE(UsesOnlyPaletteColours(palette.colours, pixels));
}

// Compares the remapper with a plain search through all 37 colours, using the squared distance
// over red, green and blue.
TEST(PaletteRemapTest, WithoutDitherEveryPixelTakesTheNearestColour) {
  const TBmpPalette palette = PaletteOf(PaletteBytes(37, 21));
  std::mt19937 random(4);
  std::vector<std::uint32_t> pixels;
  for (int i = 0; i < 100 * 100; ++i) pixels.push_back(random() | 0xFF000000u);
  const TRemappedPicture picture = RemapToPalette(palette, 100, pixels, false);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    auto distance = [&](std::size_t k) {
      const int dr = palette.colours[k].red - static_cast<int>(pixels[i] >> 16 & 0xFF);
      const int dg = palette.colours[k].green - static_cast<int>(pixels[i] >> 8 & 0xFF);
      const int db = palette.colours[k].blue - static_cast<int>(pixels[i] & 0xFF);
      return dr * dr + dg * dg + db * db;
    };
    std::size_t best = 0;
    for (std::size_t k = 1; k < palette.colours.size(); ++k) {
      // The strict comparison keeps the lowest index when two colours are equally near.
      if (distance(k) < distance(best)) best = k;
    }
    ASSERT_EQ(picture.pixels[i], best) << "pixel " << i;
  }
}

TEST(PaletteRemapTest, DitherKeepsTheMeanOfAGreyThatNoColourMatches) {
  // Black and white only: a grey of 64 becomes all black without dither, a quarter white with it.
  const TBmpPalette palette = PaletteOf({0, 0, 0, 0, 255, 255, 255, 0});
  const std::vector<std::uint32_t> pixels(64 * 64, 0xFF404040u);
  // Grey 64 is 64 away from black on each channel and 191 away from white, so the nearest colour
  // is black for all pixels.
  const TRemappedPicture plain = RemapToPalette(palette, 64, pixels, false);
  EXPECT_EQ(std::count(plain.pixels.begin(), plain.pixels.end(), 1), 0);
  const TRemappedPicture dithered = RemapToPalette(palette, 64, pixels, true);
  const double white =
      static_cast<double>(std::count(dithered.pixels.begin(), dithered.pixels.end(), 1)) /
      static_cast<double>(pixels.size());
  // To keep a mean of 64, about 64 / 255 = 25.1% of the 4096 pixels must be white, some 1028. The
  // tolerance of 0.01 allows about 41 pixels either way.
  EXPECT_NEAR(white, 64.0 / 255.0, 0.01);
}

TEST(PaletteRemapTest, RefusesWhatCannotBeMapped) {
  const TBmpPalette palette = PaletteOf(PaletteBytes(4, 1));
  const std::vector<std::uint32_t> pixels(12, 0);
  EXPECT_THROW(RemapToPalette(TBmpPalette{}, 4, pixels, false), std::invalid_argument);
  EXPECT_THROW(RemapToPalette(PaletteOf(PaletteBytes(257, 1)), 4, pixels, false),
               std::invalid_argument);
  EXPECT_THROW(RemapToPalette(palette, 0, pixels, false), std::invalid_argument);
  // Twelve pixels do not divide into rows of 5.
  EXPECT_THROW(RemapToPalette(palette, 5, pixels, true), std::invalid_argument);
  const std::vector<std::uint8_t> indices(12, 0);
  // A palette must have whole 4-byte entries, at least one and at most 256: 5 bytes is no multiple
  // of 4, and 1028 bytes would be 257 entries.
  for (const std::size_t paletteLength : {std::size_t{0}, std::size_t{5}, std::size_t{1028}}) {
    EXPECT_THROW(EncodeBmp8(4, 3, indices, std::vector<std::uint8_t>(paletteLength, 0)),
                 std::invalid_argument)
        << paletteLength;
  }
  // Twelve indices are given for a picture of 4 x 2 = 8 pixels.
  EXPECT_THROW(EncodeBmp8(4, 2, indices, palette.bytes), std::invalid_argument);
}

}  // namespace
}  // namespace tarvex
