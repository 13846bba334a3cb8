/*
 * Checks integers written lowest byte first, by appending, by storing in place and through a
 * chained writer.
 */
#include "support/le_bytes.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

using TBytes = std::vector<std::uint8_t>;

TEST(LittleEndian, AppendsLowestByteFirst) {
  TBytes out;
  PutU8(out, 0x01);
  PutU16(out, 0x0302);
  PutU32(out, 0x07060504);
  // In two's complement -2 is 0xFFFFFFFE, so 0xFE comes first.
  PutI32(out, -2);
  EXPECT_EQ(out, (TBytes{1, 2, 3, 4, 5, 6, 7, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(LittleEndian, StoresIntoBytesInPlace) {
  // The two stores, of 2 and 4 bytes, must overwrite all six filler bytes.
  TBytes bytes(6, 0xAA);
  StoreU16(bytes.data(), 0x1234);
  StoreU32(bytes.data() + 2, 0xDEADBEEF);
  EXPECT_EQ(bytes, (TBytes{0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE}));
}

TEST(LittleEndian, WriterKeepsTheLowBytesOfWideValues) {
  const TBytes more{9, 8};
  // Excess high bits drop off: 0x1FF becomes 0xFF, 0x12345 becomes 0x45 0x23, and 0x102 becomes 2.
  const TBytes bytes = TLittleEndianWriter()
                           .Text("BM")
                           .U8(0x1FF)
                           .U16(0x12345)
                           .Fill(2, 7)
                           .Add({1, 0x102})
                           .Add(more)
                           .I32(-1)
                           .bytes;
  EXPECT_EQ(bytes, (TBytes{'B', 'M', 0xFF, 0x45, 0x23, 7, 7, 1, 2, 9, 8, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace tarvex
