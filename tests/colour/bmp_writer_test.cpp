/*
 * Checks the encoder for 256-colour BMP files by building a small picture in memory and reading
 * the result back at fixed byte offsets. Little-endian fields are put together by two local
 * helpers, so the expected layout is spelled out here and not taken from the encoder. The second
 * test covers sizes and pixel counts that must be turned down, either with a size of 0 or with an
 * exception.
 */
#include "colour/bmp_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarvex {
namespace {

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is cast before its shift, because a byte promotes to a signed int and 24 places
  // would reach the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8;
}

TEST(BmpWriterTest, WritesTheLayoutByteForByte) {
  TIndexedPicture picture;
  picture.width = 3;
  picture.height = 2;
  for (std::size_t i = 0; i < PaletteSize; ++i) {
    picture.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i + 1),
                          static_cast<std::uint8_t>(i + 2)};
  }
  picture.pixels = {1, 2, 3,  // top row
                    4, 5, 6};
  const std::vector<std::uint8_t> bmp = EncodeBmp8(picture);
  // 1078 is 14 + 40 header bytes plus 256 colours of 4 bytes. Each row of 3 pixels takes 4 bytes.
  ASSERT_EQ(bmp.size(), 1078u + 2 * 4);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(U32(bmp, 2), bmp.size());
  EXPECT_EQ(U32(bmp, 6), 0u);
  EXPECT_EQ(U32(bmp, 10), 1078u);
  const std::pair<std::size_t, std::uint32_t> info32[] = {
      {14, 40}, {18, 3}, {22, 2}, {30, 0}, {34, 8}, {38, 0}, {42, 0}, {46, 256}, {50, 0}};
  for (auto [at, value] : info32) EXPECT_EQ(U32(bmp, at), value) << "offset " << at;
  EXPECT_EQ(U16(bmp, 26), 1u);
  EXPECT_EQ(U16(bmp, 28), 8u);
  // Colour table: blue, green, red, 0.
  EXPECT_EQ(bmp[54 + 4 * 200 + 0], 202);
  EXPECT_EQ(bmp[54 + 4 * 200 + 1], 201);
  EXPECT_EQ(bmp[54 + 4 * 200 + 2], 200);
  EXPECT_EQ(bmp[54 + 4 * 200 + 3], 0);
  // Bottom row first, each padded to 4 bytes.
  const std::vector<std::uint8_t> rows(bmp.begin() + 1078, bmp.end());
  EXPECT_EQ(rows, (std::vector<std::uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));
}

TEST(BmpWriterTest, RefusesWhatNoEntryCanHold) {
  EXPECT_EQ(Bmp8FileSize(0, 5), 0u);
  EXPECT_EQ(Bmp8FileSize(5, -1), 0u);
  // This is 2^31 pixel bytes, one more than a signed 32-bit number holds.
  EXPECT_EQ(Bmp8FileSize(65536, 32768), 0u);
  EXPECT_EQ(Bmp8FileSize(4, 4), 1078u + 16);
  TIndexedPicture empty;
  EXPECT_THROW(EncodeBmp8(empty), std::length_error);
  TIndexedPicture wrong;
  wrong.width = 2;
  wrong.height = 2;
  wrong.pixels = {1, 2, 3};
  EXPECT_THROW(EncodeBmp8(wrong), std::invalid_argument);
}

}  // namespace
}  // namespace tarvex
