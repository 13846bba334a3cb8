/*
 * Tests the raster class TUniDIB, the built-in palettes and the pixel memory kept between rasters.
 * The first tests check how the constructor adjusts a requested depth and size and what a new
 * raster holds. Later ones cover the size bound, setting a palette and packing pixels through
 * SetPosition and PutNext. The last follows a memory block that is lent to one raster at a time
 * and reused once that raster is gone.
 */
#include "imaging/uni_dib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "imaging/palettes.h"

namespace tarvex {
namespace {

struct TBitCountCase {
  unsigned requested;
  int bitCount;
  // 2^bits for depths up to 8, and 0 above, where there is no palette.
  int numColors;
};

void PrintTo(const TBitCountCase& c, std::ostream* os) {
  *os << c.requested << " bits asked for: " << c.bitCount << " bits, " << c.numColors << " colours";
}

struct TSizeCase {
  std::int64_t width, height;
  unsigned bits;
  std::int32_t w, h, rowBytes;
};

void PrintTo(const TSizeCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " at " << c.bits << " bits: " << c.w << "x" << c.h << ", "
      << c.rowBytes << " bytes a row";
}

TEST(UniDIB, BitCountRoundingAndPalette) {
  // The depth goes up to the next of 1, 4, 8, 16, 24 and 32, so 9 becomes 16; 0 becomes 1, and 40
  // and 255 come down to 32.
  for (const TBitCountCase& c : {TBitCountCase{0, 1, 2},
                                 {1, 1, 2},
                                 {2, 4, 16},
                                 {3, 4, 16},
                                 {4, 4, 16},
                                 {5, 8, 256},
                                 {8, 8, 256},
                                 {9, 16, 0},
                                 {12, 16, 0},
                                 {16, 16, 0},
                                 {17, 24, 0},
                                 {24, 24, 0},
                                 {25, 32, 0},
                                 {40, 32, 0},
                                 {255, 32, 0}}) {
    SCOPED_TRACE(::testing::PrintToString(c));
    TUniDIB raster(2, 2, std::uint8_t(c.requested));
    EXPECT_EQ(raster.BitCount(), c.bitCount);
    EXPECT_EQ(raster.NumColors(), c.numColors);
  }
}

TEST(UniDIB, SizesAndRowBytes) {
  // A row is rounded up to a multiple of 4 bytes: 33 pixels at 1 bit need 5 bytes and take 8, 3
  // pixels at 24 bits need 9 and take 12. A width of 0 or -7 becomes 1.
  for (const TSizeCase& c : {TSizeCase{3, 1, 24, 3, 1, 12},
                             {5, 1, 1, 5, 1, 4},
                             {9, 1, 4, 9, 1, 8},
                             {33, 2, 1, 33, 2, 8},
                             {0, 0, 8, 1, 1, 4},
                             {-7, 3, 16, 1, 3, 4},
                             {7, 1, 32, 7, 1, 28}}) {
    SCOPED_TRACE(::testing::PrintToString(c));
    TUniDIB raster(c.width, c.height, std::uint8_t(c.bits));
    EXPECT_EQ(raster.Width(), c.w);
    EXPECT_EQ(raster.Height(), c.h);
    EXPECT_EQ(raster.RowBytes(), c.rowBytes);
    EXPECT_EQ(raster.PixelBytes(), std::size_t(c.h) * c.rowBytes);
  }
}

TEST(UniDIB, NewRasterIsZeroWithABlackPalette) {
  TUniDIB raster(17, 3, 8);
  // The count covers row padding too: 17 bytes a row are stored as 20, so 60 bytes are checked.
  for (std::size_t i = 0; i < raster.PixelBytes(); ++i) ASSERT_EQ(raster.Pixels()[i], 0);
  for (const TRgb& entry : raster.Palette()) EXPECT_EQ(entry, TRgb{});
}

TEST(UniDIB, RefusesRastersAboveTheBound) {
  // 16384 x 16384 bytes are 2^28, which still fits; one more row is refused.
  EXPECT_TRUE(TUniDIB::Fits(16384, 16384, 8));
  EXPECT_FALSE(TUniDIB::Fits(16384, 16385, 8));
  // Nearly 2^64 bytes, more than a signed 64-bit product holds, so the answer must not rest on a
  // wrapped size.
  EXPECT_FALSE(TUniDIB::Fits(0x7FFFFFFF, 0x7FFFFFFF, 32));
  EXPECT_FALSE(TUniDIB::Fits(0x7FFFFFFF, 1, 32));
  EXPECT_TRUE(TUniDIB::Fits(TUniDIB::MaxPixelBytes * 8, 1, 1));
  // MaxPixelBytes * 2 pixels of 4 bits fill the bound exactly, so the one extra pixel goes over
  // it.
  EXPECT_FALSE(TUniDIB::Fits(TUniDIB::MaxPixelBytes * 2 + 1, 1, 4));
  EXPECT_THROW(TUniDIB(70000, 70000, 24), std::length_error);
}

TEST(UniDIB, SetPaletteTakesNumColorsEntries) {
  TPalette table{};
  for (int i = 0; i < 256; ++i) table[i] = {std::uint8_t(i), std::uint8_t(255 - i), 7};
  TUniDIB four(1, 1, 4);
  four.SetPalette(table);
  ASSERT_EQ(four.Palette().size(), 16u);
  EXPECT_EQ(four.PaletteEntry(15), (TRgb{15, 240, 7}));
  TUniDIB rgb(1, 1, 24);
  rgb.SetPalette(table);
  EXPECT_FALSE(rgb.HasPalette());
  EXPECT_TRUE(rgb.Palette().empty());
}

TEST(UniDIB, PutNextPacksPixelsByBitCount) {
  TUniDIB mono(10, 2, 1);
  mono.SetPosition(0, 1);
  // The first pixel lands in the highest bit: the first eight values make 10110001, and the last
  // two start the next byte.
  for (unsigned v : {1, 0, 1, 1, 0, 0, 0, 1, 1, 1}) mono.PutNext(v);
  EXPECT_EQ(mono.Row(1)[0], 0b10110001);
  EXPECT_EQ(mono.Row(1)[1], 0b11000000);
  mono.SetPosition(0, 1);
  mono.PutNext(0);  // clears the bit
  EXPECT_EQ(mono.Row(1)[0], 0b00110001);

  TUniDIB four(3, 1, 4);
  four.Row(0)[1] = 0x0F;
  four.SetPosition(1, 0);
  // Column 1 is the low half of byte 0 and column 2 the high half of byte 1, whose low half must
  // keep the F set above.
  for (unsigned v : {0xA, 0xB}) four.PutNext(v);
  EXPECT_EQ(four.Row(0)[0], 0x0A);
  EXPECT_EQ(four.Row(0)[1], 0xBF);

  TUniDIB byte(4, 1, 8);
  byte.SetPosition(1, 0);
  byte.PutNext(9);
  EXPECT_EQ(byte.Row(0)[1], 9);
  EXPECT_EQ(byte.WritePos(), byte.Row(0) + 2);

  TUniDIB wide(4, 1, 24);
  wide.SetPosition(1, 0);
  wide.PutNext(5);
  EXPECT_EQ(wide.Row(0)[3], 5);
  // A 24-bit pixel takes 3 bytes, so column 1 starts at byte 3 and the next write at byte 6.
  EXPECT_EQ(wide.WritePos(), wide.Row(0) + 6);
}

TEST(Palettes, BuiltInTables) {
  EXPECT_EQ(MonoPalette()[1], (TRgb{255, 255, 255}));
  EXPECT_EQ(MonoPalette()[2], TRgb{});
  EXPECT_EQ(Ega16Palette()[6], (TRgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(Ega16Palette()[9], (TRgb{0x55, 0x55, 0xFF}));
  EXPECT_EQ(Ega16Palette()[16], TRgb{});

  const TPalette& d = Default256Palette();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(d[i], Ega16Palette()[i]);
  struct TEntry {
    int index;
    std::uint32_t rgb;
  };
  for (const TEntry& e : {TEntry{16, 0x000000}, {17, 0x141414},  {29, 0xCBCBCB},
                          {30, 0xE3B3B3},       {31, 0xFFFFFF},  {32, 0x0000FF},
                          {33, 0x4100FF},       {36, 0xFF00FF},  {40, 0xFF0000},
                          {44, 0xFFFF00},       {48, 0x00FF00},  {52, 0x00FFFF},
                          {55, 0x0041FF},       {56, 0x7D7DFF},  {85, 0xDFB6EB},
                          {96, 0xB6DFB6},       {104, 0x000071}, {176, 0x000041},
                          {247, 0x2C3041},      {248, 0},        {255, 0}}) {
    // Red is the highest of the three bytes: 0x4100FF gives red 0x41, green 0 and blue 0xFF.
    const TRgb want{std::uint8_t(e.rgb >> 16), std::uint8_t(e.rgb >> 8), std::uint8_t(e.rgb)};
    EXPECT_EQ(d[e.index], want) << e.index;
  }
}

// Kept pixel memory: the next raster finds the block again, all 0 whatever the last one wrote,
// and a raster made while another still holds the block gets memory of its own.
TEST(UniDIB, KeptMemoryIsReusedZeroedAndNeverShared) {
  auto memory = std::make_shared<TRasterMemory>();
  std::uint8_t* block = nullptr;
  {
    TUniDIB first(1500, 1500, 24, memory);
    block = first.Pixels();
    EXPECT_TRUE(memory->Lent());
    // A value other than 0, so that leftovers would show in the next raster.
    std::fill(first.Pixels(), first.Pixels() + first.PixelBytes(), std::uint8_t{0xAB});
    TUniDIB beside(10, 10, 24, memory);
    EXPECT_NE(beside.Pixels(), block);
    EXPECT_EQ(beside.Pixels()[0], 0);
  }
  EXPECT_FALSE(memory->Lent());
  // Read before the next raster is made, so that a changed block would show. The first raster took
  // 6750000 bytes, and the 3000000 of the next fit in them.
  const std::size_t capacity = memory->Capacity();
  TUniDIB smaller(1000, 1000, 24, memory);
  EXPECT_EQ(smaller.Pixels(), block);
  EXPECT_EQ(memory->Capacity(), capacity) << "a smaller raster keeps the block";
  EXPECT_TRUE(std::all_of(smaller.Pixels(), smaller.Pixels() + smaller.PixelBytes(),
                          [](std::uint8_t byte) { return byte == 0; }));
}

}  // namespace
}  // namespace tarvex
