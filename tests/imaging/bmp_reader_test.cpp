/*
 * Feeds the BMP reader files that are built byte by byte and checks its result code, the raster
 * and the palette it delivers. Most tests are tables of cases that pass through one checker, which
 * writes the file to a temporary folder, loads it and compares size and rows. Codes 0 and 3 come
 * with a raster, where 3 marks a file that ended early, and the other codes must leave none.
 * Raster rows count from the bottom line up, and expected rows are given in that order.
 */
#include "imaging/bmp_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "picture_bytes.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::BmHeader;
using testing::RowStart;
using testing::TBmpHeader;
using testing::TBytes;
using testing::TTempDir;

// LoadBMP takes a path, so the bytes go through a real file. The raster is passed on by reference,
// and a test may hand in the one from an earlier load.
std::uint8_t Load(const TBytes& file, std::unique_ptr<TUniDIB>& raster) {
  TTempDir dir;
  testing::WriteFileBytes(dir.file("p.bmp"), file);
  return LoadBMP(dir.file("p.bmp"), raster);
}

// A 40-byte-header 8-bit file of the given width and height with a 4-entry grey colour table
// and `pixels` (or RLE data) after it.
TBytes Bmp8(std::int32_t width, std::int32_t height, const TBytes& pixels,
            std::uint32_t compression = 0) {
  TBmpHeader h{.width = width, .height = height, .compression = compression, .coloursUsed = 4};
  // Four entries of 4 bytes each lie between the headers and the pixels. The caller's pixel bytes
  // must already include the padding of each row.
  h.paletteBytes = 16;
  TLittleEndianWriter w;
  w.Add(BmHeader(h));
  for (unsigned i = 0; i < 4; ++i) w.Add({i * 10, i * 20, i * 30, 0});
  return w.Add(pixels).bytes;
}

TBytes Bmp4Rle(std::int32_t width, std::int32_t height, const TBytes& data) {
  TBmpHeader h{.width = width, .height = height, .bitCount = 4, .compression = 2};
  // Sixteen colours of 4 bytes are left at zero, since the RLE4 cases compare nibbles and not
  // colours.
  h.paletteBytes = 64;
  return TLittleEndianWriter().Add(BmHeader(h)).Fill(64).Add(data).bytes;
}

using TCase = testing::TReaderCase;

// Runs one case from start to end. The rows are compared only as far as the case lists them, so a
// case may give just the first row of a taller raster, or none.
void Check(const TCase& c) {
  SCOPED_TRACE(::testing::PrintToString(c));
  auto raster = std::make_unique<TUniDIB>(1, 1, 8);  // a raster held on entry is released
  const std::uint8_t result = Load(c.file, raster);
  ASSERT_EQ(result, c.result);
  // With any other code the raster held on entry must be gone and no new one put in its place.
  if (result != 0 && result != 3) {
    EXPECT_EQ(raster, nullptr);
    return;
  }
  ASSERT_NE(raster, nullptr);
  // A width of 0 in the case means that the size is not stated and not checked.
  if (c.width != 0) {
    EXPECT_EQ(raster->Width(), c.width);
    EXPECT_EQ(raster->Height(), c.height);
    EXPECT_EQ(raster->BitCount(), c.bitCount);
  }
  for (std::size_t y = 0; y < c.rows.size(); ++y) {
    EXPECT_EQ(RowStart(*raster, int(y), c.rows[y].size()), c.rows[y]) << "row " << y;
  }
}

TEST(BmpReader, HeadersAndLayouts) {
  // Each row has 9 pixel bytes and 3 bytes of padding, which must not turn up in the next row.
  const TBytes rgb3x2 = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,
                         11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
  auto rgb = [&](std::uint32_t headerSize) {
    return TLittleEndianWriter()
        .Add(BmHeader({.headerSize = headerSize, .width = 3, .height = 2, .bitCount = 24}))
        .Add(rgb3x2)
        .bytes;
  };
  // A positive height stores the bottom line first, so the first stored row becomes row 0. With a
  // height of -2 the first stored row {1, 2} is the top line and becomes row 1. Code 5 answers
  // headers of a kind or with values that the reader does not take, while an empty file gives 1.
  const TCase cases[] = {
      {"8-bit bottom-up", Bmp8(2, 2, {1, 2, 0, 0, 3, 0, 0, 0}), 0, 2, 2, 8, {{1, 2}, {3, 0}}},
      {"negative height: first stored row is the top line",
       Bmp8(2, -2, {1, 2, 0, 0, 3, 0, 0, 0}),
       0,
       2,
       2,
       8,
       {{3, 0}, {1, 2}}},
      {"24-bit, 40-byte header",
       rgb(40),
       0,
       3,
       2,
       24,
       {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15, 16, 17, 18, 19}}},
      {"24-bit, 64-byte header",
       rgb(64),
       0,
       3,
       2,
       24,
       {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15, 16, 17, 18, 19}}},
      {"24-bit, 12-byte header", rgb(12), 0, 3, 2, 24, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}},
      {"1-bit rows",
       TLittleEndianWriter()
           .Add(BmHeader({.width = 9, .height = 1, .bitCount = 1, .paletteBytes = 8}))
           .Fill(8)
           .Add({0xA5, 0x80, 0, 0})
           .bytes,
       0,
       9,
       1,
       1,
       {{0xA5, 0x80}}},
      {"data offset points past gap bytes",
       TLittleEndianWriter()
           .Add(BmHeader({.width = 1, .height = 1, .bitCount = 24, .dataOffset = 60}))
           .Fill(6, 0xEE)
           .Add({7, 8, 9, 0})
           .bytes,
       0,
       1,
       1,
       24,
       {{7, 8, 9}}},
      {"header size 108", Bmp8(1, 1, {}) /* patched below */, 5},
      {"header size 124", {}, 5},
      {"first bytes BA", {}, 5},
      {"planes 2", TLittleEndianWriter().Add(BmHeader({.planes = 2})).Fill(4).bytes, 5},
      {"compression 4", TLittleEndianWriter().Add(BmHeader({.compression = 4})).Fill(4).bytes, 5},
      {"empty file", {}, 1},
  };
  // Each case is copied, because the placeholders with an empty or unsuitable file get their real
  // bytes here, picked by name.
  for (TCase c : cases) {
    const std::string name = c.name;
    if (name == "header size 108" || name == "header size 124") {
      c.file = TLittleEndianWriter()
                   .Add(BmHeader({.headerSize = name == "header size 108" ? 108u : 124u}))
                   .Fill(4)
                   .bytes;
    }
    if (name == "first bytes BA")
      c.file = {'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0};
    Check(c);
  }
}

// A 40-byte-header bit-field file: the three masks, then `pixels`.
TBytes BitFields(std::int32_t width, std::int32_t height, unsigned bitCount,
                 std::array<std::uint32_t, 3> masks, const TBytes& pixels) {
  // The 12 bytes declared as palette make room for the three masks, which lie between the header
  // and the pixels in the order red, green, blue.
  return TLittleEndianWriter()
      .Add(BmHeader({.width = width,
                     .height = height,
                     .bitCount = bitCount,
                     .compression = 3,
                     .paletteBytes = 12}))
      .U32(masks[0])
      .U32(masks[1])
      .U32(masks[2])
      .Add(pixels)
      .bytes;
}

// A 2-bit file with a four-entry colour table.
TBytes Bmp2(std::int32_t width, std::int32_t height, const TBytes& pixels) {
  // Entry i is the grey i, i, i. As in the other builders, the pixel bytes must be padded by the
  // caller.
  TLittleEndianWriter w;
  w.Add(BmHeader({.width = width, .height = height, .bitCount = 2, .paletteBytes = 16}));
  for (unsigned i = 0; i < 4; ++i) w.Add({i, i, i, 0});
  return w.Add(pixels).bytes;
}

// Neither layout is kept as stored: 2-bit pixels are widened to a 4-bit raster, and 16-bit or
// 32-bit pixels with masks become 24-bit ones in blue, green, red order.
TEST(BmpReader, TwoBitPixelsAndBitFields) {
  // The byte 0x1B is 00 01 10 11 in bits, so its four pixels become the nibbles 0, 1, 2, 3 and the
  // bytes 0x01, 0x23. A field of up to 8 bits is scaled to 255 and rounded down: in the 5-6-5
  // pixel 0x1234 blue is 20, and 20 * 255 / 31 gives 164. A 10-bit field drops its two low bits
  // instead, so 0x200 gives 0x80, where scaling would give 127. Compression 3 means bit fields
  // after a 40-byte header, but not after a 64-byte one with 1-bit pixels.
  const TCase cases[] = {
      {"2 bits: four pixels a byte become nibbles",
       Bmp2(5, 1, {0x1B, 0xC0, 0, 0}),
       0,
       5,
       1,
       4,
       {{0x01, 0x23, 0x30}}},
      {"2 bits, top line first",
       Bmp2(4, -2, {0xE4, 0, 0, 0, 0x1B, 0, 0, 0}),
       0,
       4,
       2,
       4,
       {{0x01, 0x23}, {0x32, 0x10}}},
      {"2 bits, the file ends inside a row",
       Bmp2(16, 2, {0x55, 0xAA}),
       3,
       16,
       2,
       4,
       {{0x11, 0x11, 0x22, 0x22, 0, 0}}},
      {"2 bits, Windows 1.x",
       TLittleEndianWriter().U16(0).U16(4).U16(1).U16(1).U8(1).U8(2).Add({0x1B}).bytes,
       0,
       4,
       1,
       4,
       {{0x01, 0x23}}},
      {"bit fields 5-6-5",
       BitFields(2, 1, 16, {0xF800, 0x7E0, 0x1F}, {0x34, 0x12, 0x78, 0x56}),
       0,
       2,
       1,
       24,
       {{164, 68, 16, 197, 206, 82}}},
      {"bit fields 5-5-5, white",
       BitFields(1, 1, 16, {0x7C00, 0x3E0, 0x1F}, {0xFF, 0x7F, 0, 0}),
       0,
       1,
       1,
       24,
       {{255, 255, 255}}},
      {"bit fields 8-8-8 in 32 bits",
       BitFields(1, 1, 32, {0xFF0000, 0xFF00, 0xFF}, {0x33, 0x22, 0x11, 0x99}),
       0,
       1,
       1,
       24,
       {{0x33, 0x22, 0x11}}},
      {"bit fields, red in the low byte",
       BitFields(1, 1, 32, {0xFF, 0xFF00, 0xFF0000}, {0x33, 0x22, 0x11, 0}),
       0,
       1,
       1,
       24,
       {{0x11, 0x22, 0x33}}},
      {"bit fields of 10 bits keep their top 8",
       BitFields(1, 1, 32, {0x3FF00000, 0xFFC00, 0x3FF}, {0x00, 0x00, 0xF8, 0x3F}),
       0,
       1,
       1,
       24,
       {{0, 0x80, 0xFF}}},
      {"an empty mask gives 0",
       BitFields(1, 1, 16, {0, 0x3E0, 0x1F}, {0xFF, 0x7F, 0, 0}),
       0,
       1,
       1,
       24,
       {{255, 255, 0}}},
      {"bit fields without their masks",
       TLittleEndianWriter()
           .Add(BmHeader({.bitCount = 16, .compression = 3, .dataOffset = 54}))
           .Fill(4)
           .bytes,
       1},
      {"bit fields of 24 bits are copied",
       BitFields(1, 1, 24, {0xFF, 0xFF00, 0xFF0000}, {1, 2, 3, 0}),
       0,
       1,
       1,
       24,
       {{1, 2, 3}}},
      {"OS/2 2.x Huffman 1D",
       TLittleEndianWriter()
           .Add(BmHeader(
               {.headerSize = 64, .width = 8, .bitCount = 1, .compression = 3, .paletteBytes = 8}))
           .Fill(12)
           .bytes,
       5},
  };
  for (const TCase& c : cases) Check(c);
}

TEST(BmpReader, ColourTableEntrySize) {
  // 12-byte header, 8 bits, data offset 26 + 768: 256 three-byte entries.
  TLittleEndianWriter os2;
  os2.Add(
      BmHeader({.headerSize = 12, .width = 1, .height = 1, .bitCount = 8, .paletteBytes = 768}));
  // Stored as blue, green, red: entry 255 is 255, 0, 127 and must read as red 127, green 0, blue
  // 255.
  for (unsigned i = 0; i < 256; ++i) os2.Add({i, 255 - i, i / 2});
  os2.Add({255, 0, 0, 0});
  std::unique_ptr<TUniDIB> raster;
  ASSERT_EQ(Load(os2.bytes, raster), prDecoded);
  EXPECT_EQ(raster->PaletteEntry(255), (TRgb{127, 0, 255}));
  EXPECT_EQ(raster->PaletteEntry(1), (TRgb{0, 254, 1}));

  // 40-byte header, colours used 16, data offset 54 + 64: 16 four-byte entries.
  TLittleEndianWriter win;
  win.Add(BmHeader({.width = 1, .height = 1, .coloursUsed = 16, .paletteBytes = 64}));
  for (unsigned i = 0; i < 16; ++i) win.Add({i, i + 1, i + 2, 0xFF});
  win.Add({15, 0, 0, 0});
  ASSERT_EQ(Load(win.bytes, raster), prDecoded);
  // The raster keeps a full table of 256 colours, and the entries the file does not supply are
  // black.
  EXPECT_EQ(raster->NumColors(), 256);
  EXPECT_EQ(raster->PaletteEntry(15), (TRgb{17, 16, 15}));
  EXPECT_EQ(raster->PaletteEntry(16), TRgb{});

  // 16 entries, but the data offset leaves room for only 48 bytes: three-byte entries.
  TLittleEndianWriter tight;
  // Sixteen entries of 4 bytes would need 64 bytes. As only 48 lie before the pixels, each entry
  // can have just 3, and the reader has to work that out from the data offset.
  tight.Add(BmHeader({.width = 1, .height = 1, .coloursUsed = 16, .paletteBytes = 48}));
  for (unsigned i = 0; i < 16; ++i) tight.Add({i, i + 1, i + 2});
  tight.Add({15, 0, 0, 0});
  ASSERT_EQ(Load(tight.bytes, raster), prDecoded);
  EXPECT_EQ(raster->PaletteEntry(15), (TRgb{17, 16, 15}));

  // More colours than the table holds: the first 256 are taken.
  TLittleEndianWriter many;
  // The table really holds 300 entries in 1200 bytes, so the pixels start after all of them and
  // not after the 256 that are used.
  many.Add(BmHeader({.width = 1, .height = 1, .coloursUsed = 300, .paletteBytes = 1200}));
  for (unsigned i = 0; i < 300; ++i) many.Add({i & 0xFF, 1, 2, 0});
  many.Add({0, 0, 0, 0});
  ASSERT_EQ(Load(many.bytes, raster), prDecoded);
  EXPECT_EQ(raster->PaletteEntry(255), (TRgb{2, 1, 255}));
}

TEST(BmpReader, Windows1Bitmaps) {
  // Bytes per row 14 for a 112-pixel 1-bit row: rows 16 bytes apart, 14 of each copied.
  TLittleEndianWriter w;
  // The 10-byte header holds a type of 0, the width, the height, the bytes per row, the planes and
  // the bits per pixel. It has no colour table and no data offset, so the pixels follow at once.
  w.U16(0).U16(112).U16(2).U16(14).U8(1).U8(1);
  for (unsigned r = 0; r < 2; ++r) {
    // Byte i of row r is r * 16 + i + 1, so a value tells its row and place: row 1 starts with 17.
    // The 0xEE filler must not reach the raster, where bytes 14 and 15 stay 0.
    for (unsigned i = 0; i < 14; ++i) w.U8(r * 16 + i + 1);
    w.Add({0xEE, 0xEE});
  }
  std::unique_ptr<TUniDIB> raster;
  ASSERT_EQ(Load(w.bytes, raster), prDecoded);
  EXPECT_EQ(raster->Width(), 112);
  EXPECT_EQ(raster->RowBytes(), 16);
  EXPECT_EQ(raster->Row(0)[13], 14);
  EXPECT_EQ(raster->Row(0)[14], 0);
  EXPECT_EQ(raster->Row(1)[0], 17);
  EXPECT_EQ(raster->PaletteEntry(1), (TRgb{255, 255, 255}));

  struct TPal {
    unsigned bits;
    int entry;
    TRgb colour;
  };
  // These files carry no colours of their own, so the entries checked here come from the reader's
  // built-in tables for each depth. For 2 bits the entry is black.
  for (const TPal& p : {TPal{4, 9, {0x55, 0x55, 0xFF}}, {8, 30, {0xE3, 0xB3, 0xB3}}, {2, 1, {}}}) {
    TLittleEndianWriter f;
    f.U16(0).U16(1).U16(1).U16(4).U8(1).U8(p.bits).Fill(4);
    ASSERT_EQ(Load(f.bytes, raster), prDecoded) << p.bits;
    EXPECT_EQ(raster->PaletteEntry(p.entry), p.colour) << p.bits;
  }

  // A stride above the raster's RowBytes: only the row's own bytes are taken.
  TLittleEndianWriter wide;
  // Each row is declared as 10 bytes for 2 pixels, while a raster row has 4. The distance between
  // rows is 10 rounded up to a multiple of 4, so row 1 starts at byte 12, which holds 13.
  wide.U16(0).U16(2).U16(2).U16(10).U8(1).U8(8);
  wide.Add({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).Add({11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0, 0});
  ASSERT_EQ(Load(wide.bytes, raster), prDecoded);
  EXPECT_EQ(RowStart(*raster, 0, 4), (TBytes{1, 2, 3, 4}));
  EXPECT_EQ(RowStart(*raster, 1, 4), (TBytes{13, 14, 15, 16}));  // rows 12 bytes apart

  TLittleEndianWriter planes;
  // Two planes are refused with 5, as with the newer headers.
  planes.U16(0).U16(1).U16(1).U16(2).U8(2).U8(1).Fill(2);
  EXPECT_EQ(Load(planes.bytes, raster), 5);
}

// In RLE8 a pair is a count and a value. A count of 0 starts a code: 0 ends the line, 1 ends the
// picture, 2 moves by a column and row step, and 3 or more announces that many literal bytes,
// filled up to an even number.
TEST(BmpReader, Rle8) {
  // In the delta case one pixel is written, then a step of 5 columns and 1 row leads to column 6
  // of row 1, where the 9 lands. Runs are clipped at the row's stored bytes and not at the width:
  // ten pixels in a row 3 wide fill 4 bytes, padding included. Literal bytes that do not fit are
  // still consumed, or the codes after them would be misread. Leaving the last row gives 0 even
  // without an end code, whereas data that stops inside a run gives 3.
  const TCase cases[] = {
      {"run", Bmp8(4, 1, {3, 5, 0, 1}, 1), 0, 4, 1, 8, {{5, 5, 5, 0}}},
      {"absolute run skips its filler byte",
       Bmp8(4, 1, {0, 3, 1, 2, 3, 0, 1, 2, 0, 1}, 1),
       0,
       4,
       1,
       8,
       {{1, 2, 3, 2}}},
      {"even absolute run", Bmp8(4, 1, {0, 4, 1, 2, 3, 3, 0, 1}, 1), 0, 4, 1, 8, {{1, 2, 3, 3}}},
      {"delta",
       Bmp8(8, 2, {1, 7, 0, 2, 5, 1, 1, 9, 0, 1}, 1),
       0,
       8,
       2,
       8,
       {{7, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 9, 0}}},
      {"end of line", Bmp8(4, 2, {1, 7, 0, 0, 2, 8, 0, 1}, 1), 0, 4, 2, 8, {{7, 0}, {8, 8}}},
      {"end of line on the last row ends it", Bmp8(2, 1, {2, 4, 0, 0}, 1), 0, 2, 1, 8, {{4, 4}}},
      {"negative height", Bmp8(2, -2, {2, 4, 0, 0, 2, 6, 0, 1}, 1), 0, 2, 2, 8, {{6, 6}, {4, 4}}},
      {"run past the row is clipped at its end",
       Bmp8(3, 2, {10, 7, 0, 0, 1, 1, 0, 1}, 1),
       0,
       3,
       2,
       8,
       {{7, 7, 7, 7}, {1, 0, 0, 0}}},
      {"absolute run past the row",
       Bmp8(2, 2, {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 1, 9, 0, 1}, 1),
       0,
       2,
       2,
       8,
       {{1, 2, 3, 4}, {9, 0, 0, 0}}},
      {"delta out of the raster",
       Bmp8(2, 2, {0, 2, 200, 0, 3, 3, 0, 2, 0, 9, 1, 1}, 1),
       0,
       2,
       2,
       8,
       {{0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"file ends in a run", Bmp8(2, 2, {2, 4, 0, 0, 1}, 1), 3, 2, 2, 8, {{4, 4}}},
      {"file ends in an absolute run", Bmp8(4, 1, {0, 4, 1, 2}, 1), 3, 4, 1, 8, {{1, 2, 0, 0}}},
      {"height 0: nothing to decode", Bmp8(2, 0, {2, 4, 0, 1}, 1), 0, 2, 1, 8, {{0, 0}}},
      {"RLE8 with 4 bits per pixel",
       TLittleEndianWriter().Add(BmHeader({.bitCount = 4, .compression = 1})).Add({0, 1}).bytes, 1},
  };
  for (const TCase& c : cases) Check(c);
}

// Works like RLE8, but the counts are pixels of 4 bits, so runs and literals may start or end in
// the middle of a byte.
TEST(BmpReader, Rle4) {
  // A run starts with its high nibble at any column: after one pixel of 7, the run 3, 0x12 writes
  // 1, 2, 1 and gives 0x71, 0x21. Filler depends on the literal's bytes, not its pixels: 3 pixels
  // take 2 bytes and need none, while 5 pixels take 3 bytes and are followed by one. If that
  // filler is missing the answer is 3, although all the pixels are there. A row of 3 pixels has 4
  // stored bytes, so a run of 20 is clipped after 8 nibbles.
  const TCase cases[] = {
      {"run alternates nibbles", Bmp4Rle(4, 1, {4, 0x12, 0, 1}), 0, 4, 1, 4, {{0x12, 0x12}}},
      {"odd run from an odd column",
       Bmp4Rle(8, 1, {1, 0x70, 3, 0x12, 0, 1}),
       0,
       8,
       1,
       4,
       {{0x71, 0x21}}},
      {"absolute run of two bytes",
       Bmp4Rle(4, 1, {0, 3, 0x12, 0x30, 0, 1}),
       0,
       4,
       1,
       4,
       {{0x12, 0x30}}},
      {"absolute run of three bytes skips a filler",
       Bmp4Rle(8, 1, {0, 5, 0x12, 0x34, 0x50, 0xEE, 0, 1}),
       0,
       8,
       1,
       4,
       {{0x12, 0x34, 0x50, 0}}},
      {"absolute run from an odd column",
       Bmp4Rle(8, 1, {1, 0x90, 0, 3, 0x12, 0x30, 0, 1}),
       0,
       8,
       1,
       4,
       {{0x91, 0x23}}},
      {"delta and end of line",
       Bmp4Rle(4, 2, {0, 2, 3, 0, 1, 0x50, 0, 0, 0, 1}),
       0,
       4,
       2,
       4,
       {{0, 0x05}, {0, 0}}},
      {"run past the row is clipped at its end",
       Bmp4Rle(3, 2, {20, 0xAB, 0, 0, 1, 0xC0, 0, 1}),
       0,
       3,
       2,
       4,
       {{0xAB, 0xAB, 0xAB, 0xAB}, {0xC0, 0}}},
      {"absolute run past the row",
       Bmp4Rle(1, 1, {0, 12, 1, 2, 3, 4, 5, 6, 0, 1}),
       0,
       1,
       1,
       4,
       {{1, 2, 3, 4}}},
      {"file ends before the filler",
       Bmp4Rle(8, 1, {0, 5, 0x12, 0x34, 0x50}),
       3,
       8,
       1,
       4,
       {{0x12, 0x34, 0x50}}},
      {"RLE4 with 8 bits per pixel",
       TLittleEndianWriter().Add(BmHeader({.compression = 2})).Add({0, 1}).bytes, 1},
  };
  for (const TCase& c : cases) Check(c);
}

TEST(BmpReader, MalformedFiles) {
  // Three rows of 4 bytes are promised and 6 bytes are present, so row 0 is whole, row 1 is half
  // filled and row 2 stays zero.
  TBytes truncatedRows = Bmp8(4, 3, {1, 2, 3, 4, 5, 6});
  // Code 1 stands for files from which no raster can be made, and 3 for those that yield one with
  // some of the data absent. In the overflow case the height is the lowest 32-bit number, whose
  // magnitude does not fit in a signed 32-bit one, and about 2^62 pixels of 4 bytes exceed 64
  // bits. At 40 bits per pixel a row has 5 bytes, padded to 8 in the file, and the 32-bit raster
  // takes the first 4.
  const TCase cases[] = {
      {"shorter than the file header", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"shorter than the information header", testing::Prefix(BmHeader({}), 40), 1},
      {"Windows 1.x header cut short", {0, 0, 1, 0, 1}, 1},
      {"negative width", TLittleEndianWriter().Add(BmHeader({.width = -5})).Fill(8).bytes, 1},
      {"data offset beyond the end",
       TLittleEndianWriter().Add(BmHeader({.dataOffset = 5000})).Fill(8).bytes, 1},
      {"raster above the bound",
       TLittleEndianWriter()
           .Add(BmHeader({.width = 100000, .height = 100000, .bitCount = 24}))
           .Fill(8)
           .bytes,
       1},
      {"width times height overflows",
       TLittleEndianWriter()
           .Add(BmHeader({.width = 0x7FFFFFFF, .height = -0x7FFFFFFF - 1, .bitCount = 32}))
           .Fill(8)
           .bytes,
       1},
      {"rows cut short", truncatedRows, 3, 4, 3, 8, {{1, 2, 3, 4}, {5, 6, 0, 0}, {0, 0, 0, 0}}},
      {"colour table cut short",
       TLittleEndianWriter().Add(BmHeader({.dataOffset = 60})).Fill(10).bytes, 3},
      {"bit count above 32: rows of the file's stride, the raster's bytes",
       TLittleEndianWriter()
           .Add(BmHeader({.width = 1, .height = 2, .bitCount = 40}))
           .Add({1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 9, 10, 0, 0, 0})
           .bytes,
       0,
       1,
       2,
       32,
       {{1, 2, 3, 4}, {6, 7, 8, 9}}},
  };
  for (const TCase& c : cases) Check(c);
}

TEST(BmpReader, LongRowsAcrossManyRefills) {
  // 24-bit rows of 60,000 bytes: the buffer holds three of them, the file many more.
  const std::int32_t width = 20000, height = 20;
  TLittleEndianWriter w;
  w.Add(BmHeader({.width = width, .height = height, .bitCount = 24}));
  for (std::int32_t r = 0; r < height; ++r) {
    // Each row's pattern is shifted by 7 from the one below. The first bytes run from 0 to 133, so
    // no two of the 20 rows start alike and a row copied to the wrong place is noticed. The row
    // length is a multiple of 4, so no padding is written.
    for (std::int32_t i = 0; i < width * 3; ++i) w.U8((r * 7 + i) % 253);
  }
  std::unique_ptr<TUniDIB> raster;
  ASSERT_EQ(Load(w.bytes, raster), prDecoded);
  for (std::int32_t r = 0; r < height; ++r) {
    // The two ends of a row are where a wrong refill or offset would show, and checking them alone
    // keeps the test short.
    for (std::int32_t i : {0, 1, width * 3 - 1}) ASSERT_EQ(raster->Row(r)[i], (r * 7 + i) % 253);
  }
}

TEST(BmpReader, TopDownRowsLongerThanTheBuffer) {
  // One 24-bit row of 18,000,000 bytes, stored top line first, is copied through the buffer in
  // pieces.
  const std::int32_t width = 6000000;
  TLittleEndianWriter w;
  w.Add(BmHeader({.width = width, .height = -1, .bitCount = 24}));
  const std::size_t start = w.bytes.size();
  // The block is sized once and filled in place, as 18,000,000 single appends are not needed. This
  // length is a multiple of 4 as well.
  w.bytes.resize(start + std::size_t(width) * 3);
  for (std::size_t i = 0; i < std::size_t(width) * 3; ++i)
    w.bytes[start + i] = std::uint8_t(i % 241);
  std::unique_ptr<TUniDIB> raster;
  ASSERT_EQ(Load(w.bytes, raster), prDecoded);
  // Besides the first and last byte, the places looked at lie next to 2^16 and at 2^24, where
  // pieces of a power-of-two size would meet. The pattern repeats every 241 bytes, which divides
  // no power of two, so a piece taken from such an offset too early or too late gives other
  // values.
  for (std::size_t i :
       {std::size_t{0}, std::size_t{65535}, std::size_t{16777216}, std::size_t(width) * 3 - 1}) {
    ASSERT_EQ(raster->Row(0)[i], i % 241) << i;
  }
}

TEST(BmpReader, MissingFileAnswers2) {
  auto raster = std::make_unique<TUniDIB>(1, 1, 8);
  // The raster passed in must be released even though there was no file to read, so a caller
  // cannot mistake an old picture for the new one.
  EXPECT_EQ(LoadBMP("/nonexistent/p.bmp", raster), 2);
  EXPECT_EQ(raster, nullptr);
}

}  // namespace
}  // namespace tarvex
