/*
 * Feeds hand-built PCX files to LoadPCX and checks the result number, the raster's shape, its
 * bytes and its palette. Most tests are tables of cases: Pcx joins a header and encoded data, Load
 * writes them to a temporary file and decodes it, and Check compares the outcome. Encoded lines
 * run from the top of the picture down while raster row 0 is the bottom line, so expected rows are
 * listed in reverse. In the data, a byte of C0h or more starts a run: its low six bits are the
 * count and the next byte is the value.
 */
#include <gtest/gtest.h>

#include "imaging/ost_pcx.h"
#include "picture_bytes.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::PcxHeader;
using testing::RowStart;
using testing::TBytes;
using testing::TPcxHeader;
using testing::TTempDir;

// The folder lives only for this call, so the raster has to be complete when LoadPCX returns.
std::uint8_t Load(const TBytes& file, std::unique_ptr<TUniDIB>& raster) {
  TTempDir dir;
  testing::WriteFileBytes(dir.file("p.pcx"), file);
  return LoadPCX(dir.file("p.pcx"), raster);
}

TBytes Pcx(const TPcxHeader& header, const TBytes& data) {
  // Data is appended as given: the caller encodes the runs itself and adds the end palette, if the
  // case needs one.
  return TLittleEndianWriter().Add(PcxHeader(header)).Add(data).bytes;
}

// 768 palette bytes in which entry i is (i, 255 - i, 7).
TBytes EndPalette(unsigned marker = 12) {
  TLittleEndianWriter w;
  // The marker and 256 entries of 3 bytes make 769 bytes. The default 12 is 0Ch, the value a
  // reader looks for; other values test its absence.
  w.U8(marker);
  for (unsigned i = 0; i < 256; ++i) w.Add({i, 255 - i, 7});
  return w.bytes;
}

using TCase = testing::TReaderCase;

void Check(const TCase& c, std::unique_ptr<TUniDIB>& raster) {
  SCOPED_TRACE(::testing::PrintToString(c));
  raster = std::make_unique<TUniDIB>(1, 1, 8);  // a raster held on entry is released
  const std::uint8_t result = Load(c.file, raster);
  ASSERT_EQ(result, c.result);
  // Only 0 (decoded) and 3 (cut short) deliver a raster. After any other result the pointer must
  // be null, even though it held a raster on entry.
  if (result != 0 && result != 3) {
    EXPECT_EQ(raster, nullptr);
    return;
  }
  ASSERT_NE(raster, nullptr);
  // A case that gives no width leaves the raster's size unchecked.
  if (c.width != 0) {
    EXPECT_EQ(raster->Width(), c.width);
    EXPECT_EQ(raster->Height(), c.height);
    EXPECT_EQ(raster->BitCount(), c.bitCount);
  }
  // Only as many bytes as the case lists are compared, and only for the rows it lists, so a wide
  // row can be checked by its start.
  for (std::size_t y = 0; y < c.rows.size(); ++y) {
    EXPECT_EQ(RowStart(*raster, int(y), c.rows[y].size()), c.rows[y]) << "row " << y;
  }
}

void Check(const TCase& c) {
  std::unique_ptr<TUniDIB> raster;
  Check(c, raster);
}

TEST(PcxReader, Decoding) {
  // After the name and file come the result, width, height, bits per pixel and rows. In the
  // 4-plane case the planes hold 100, 001, 011 and 101 for three pixels; reading plane k as bit k
  // gives 9, 4 and 14, hence 94h E0h. In the 2-bit case 1Bh is 0, 1, 2, 3, and C1h C0h is a run of
  // one, the only way to write a value of C0h or more. In the 3-bit case ABh is 101 010 11: values
  // 5 and 2, with two bits left over.
  const TCase cases[] = {
      {"first byte 0Bh", Pcx({.manufacturer = 11}, {}), 5},
      {"encoding 0 is still run-length decoded",
       Pcx({.encoding = 0, .xMax = 1, .bytesPerLine = 2}, {0xC2, 7}),
       0,
       2,
       1,
       8,
       {{7, 7}}},
      {"size from the corners",
       Pcx({.xMin = 10, .yMin = 0, .xMax = 19, .yMax = 4, .bytesPerLine = 10},
           {0xCA, 1, 0xCA, 2, 0xCA, 3, 0xCA, 4, 0xCA, 5}),
       0,
       10,
       5,
       8,
       {{5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}}},
      {"first line is the top line",
       Pcx({.xMax = 1, .yMax = 1}, {1, 2, 3, 4}),
       0,
       2,
       2,
       8,
       {{3, 4}, {1, 2}}},
      {"a run carries over into the next line",
       Pcx({.xMax = 1, .yMax = 1}, {0xC4, 9}),
       0,
       2,
       2,
       8,
       {{9, 9}, {9, 9}}},
      {"C0h yields nothing", Pcx({.xMax = 1}, {0xC0, 0x55, 1, 2}), 0, 2, 1, 8, {{1, 2}}},
      {"24 bits: planes red, green, blue into blue, green, red pixels",
       Pcx({.xMax = 1, .planes = 3, .bytesPerLine = 2}, {0x10, 0x11, 0x20, 0x21, 0x30, 0x31}),
       0,
       2,
       1,
       24,
       {{0x30, 0x20, 0x10, 0x31, 0x21, 0x11}}},
      {"C3h 07h carries across planes",
       Pcx({.xMax = 2, .planes = 3, .bytesPerLine = 3}, {1, 2, 0xC3, 7, 5, 6, 6, 6}),
       0,
       3,
       1,
       24,
       {{6, 7, 1, 6, 7, 2, 6, 5, 7}}},
      {"1 bit, one plane: bytes unchanged",
       Pcx({.version = 0, .bpp = 1, .xMax = 15}, {0xA5, 0x3C}),
       0,
       16,
       1,
       1,
       {{0xA5, 0x3C}}},
      {"4 planes of 1 bit: plane k gives bit k",
       Pcx({.version = 0, .bpp = 1, .xMax = 2, .planes = 4, .bytesPerLine = 1},
           {0x80, 0x20, 0x60, 0xA0}),
       0,
       3,
       1,
       4,
       {{0x94, 0xE0}}},
      {"8 bits in 2 planes: the nibble toggle runs on across planes",
       Pcx({.xMax = 1, .planes = 2, .bytesPerLine = 1}, {3, 1}),
       0,
       2,
       1,
       16,
       {{0x32, 0}}},
      {"2 bits, one plane: four values a byte spread into nibbles",
       Pcx({.bpp = 2, .xMax = 4, .bytesPerLine = 2}, {0x1B, 0xC1, 0xC0}),
       0,
       5,
       1,
       4,
       {{0x01, 0x23, 0x30}}},
      {"four planes of 8 bits: the first three shown, the fourth dropped",
       Pcx({.xMax = 1, .yMax = 1, .planes = 4, .bytesPerLine = 2},
           {1, 2, 3, 4, 5, 6, 0xC2, 0xFF, 11, 12, 13, 14, 15, 16, 0xC2, 0xFF}),
       0,
       2,
       2,
       24,
       {{15, 13, 11, 16, 14, 12}, {5, 3, 1, 6, 4, 2}}},
      {"3 bits a plane: two whole values a byte",
       Pcx({.bpp = 3, .xMax = 1, .planes = 2, .bytesPerLine = 1}, {0xAB, 0}),
       0,
       2,
       1,
       8,
       {{0x52}}},
  };
  for (const TCase& c : cases) Check(c);
}

// Wide lines, where runs and literals are written in blocks: every byte where the line puts it,
// and the part of a row that a short line does not reach left as it was.
TEST(PcxReader, WideLinesOfRunsAndLiterals) {
  const auto join = [](std::initializer_list<TBytes> parts) {
    TLittleEndianWriter w;
    for (const TBytes& part : parts) w.Add(part);
    return w.bytes;
  };
  // 63 sevens, one 8, then 64 literal twos.
  const TBytes full = join({{0xFF, 7, 0xC1, 8}, TBytes(64, 2)});
  // FFh is the longest run, 63 bytes, so the line needs C1h 8 for its 64th byte before the
  // literals begin.
  const TBytes fullRow = join({TBytes(63, 7), {8}, TBytes(64, 2)});
  // 95 ones and 5 nines: 100 bytes of a 200-pixel row.
  const TBytes shortLine = join({TBytes(95, 1), {0xC5, 9}});
  // The line supplies 100 bytes for a row of 200, and the other 100 are still zero because a new
  // raster starts out zeroed.
  const TBytes shortRow = join({TBytes(95, 1), TBytes(5, 9), TBytes(100, 0)});
  // A run cut at the end of a 64-byte line goes on in the next one.
  const TBytes twoLines = {0xC2, 3, 0xFF, 4, 0xFF, 5};

  // In the last case the first line takes two threes and 62 of the 63 fours. The one left over
  // opens the second line and 63 fives complete it, so the bottom row starts 4, 5, 5.
  const TCase cases[] = {
      {"runs and literals across a 128-byte line",
       Pcx({.xMax = 127, .bytesPerLine = 128}, full),
       0,
       128,
       1,
       8,
       {fullRow}},
      {"a line shorter than the row",
       Pcx({.xMax = 199, .bytesPerLine = 100}, shortLine),
       0,
       200,
       1,
       8,
       {shortRow}},
      {"a run cut at the end of the line, the rest carried on",
       Pcx({.xMax = 63, .yMax = 1, .bytesPerLine = 64}, twoLines),
       0,
       64,
       2,
       8,
       {{4, 5, 5}, {3, 3, 4}}},
  };
  for (const TCase& c : cases) Check(c);
}

TEST(PcxReader, PaletteByVersionAndBits) {
  TBytes map;
  // Header map entry i becomes (3i, 3i + 1, 3i + 2), so the colour shows which entry was read:
  // entry 9 is (27, 28, 29).
  for (unsigned i = 0; i < 48; ++i) map.push_back(std::uint8_t(i));
  struct TPal {
    const char* name;
    unsigned version, bpp, planes;
    int entry;
    TRgb colour;
  };
  // The source of the palette depends on the version and on the bits per pixel together. A 2-bit
  // picture becomes a 4-bit raster with 16 entries, of which version 2 fills four from the map. An
  // empty colour means the entry stays black because no palette applies.
  const TPal cases[] = {
      {"v5 16 colours: header map", 5, 1, 4, 9, {27, 28, 29}},
      {"v0 16 colours: EGA", 0, 1, 4, 9, {0x55, 0x55, 0xFF}},
      {"v3 one 4-bit plane: EGA", 3, 4, 1, 14, {0xFF, 0xFF, 0x55}},
      {"v0 1 bit: mono", 0, 1, 1, 1, {255, 255, 255}},
      {"v3 8 bits: default 256", 3, 8, 1, 85, {0xDF, 0xB6, 0xEB}},
      {"v0 2 bits: EGA for the 4-bit raster", 0, 2, 1, 3, {0x00, 0xAA, 0xAA}},
      {"v2 2 bits: 4 entries from the map", 2, 2, 1, 3, {9, 10, 11}},
      {"v2 2 bits: entries past them black", 2, 2, 1, 4, {}},
      {"v4 8 bits: none", 4, 8, 1, 1, {}},
      {"v1 4 bits: none", 1, 4, 1, 9, {}},
      {"v6 1 bit: none", 6, 1, 1, 1, {}},
  };
  for (const TPal& p : cases) {
    std::unique_ptr<TUniDIB> raster;
    TPcxHeader h{.version = p.version,
                 .bpp = p.bpp,
                 .colourMap = map,
                 .planes = p.planes,
                 .bytesPerLine = 2};
    ASSERT_EQ(Load(Pcx(h, TBytes(2 * p.planes, 0)), raster), prDecoded) << p.name;
    EXPECT_EQ(raster->PaletteEntry(p.entry), p.colour) << p.name;
  }
}

TEST(PcxReader, EndPalette) {
  const TPcxHeader header{.xMax = 1, .bytesPerLine = 2};
  // Decodes to the two bytes 1 and C5h. The second needs a run of one because, written alone, it
  // would itself start a run.
  const TBytes image = {1, 0xC1, 0xC5};
  struct TEnd {
    const char* name;
    TBytes file;
    TRgb entry1;
  };
  TBytes noMarker = EndPalette();
  noMarker.erase(noMarker.begin());  // only 768 bytes after the image data
  TLittleEndianWriter far;           // the palette beyond the buffer that holds the image data
  far.Add(Pcx(header, image)).Fill(100000, 0x33).Add(EndPalette());
  // The palette is expected in the last 769 bytes of the file, wherever the image data stop.
  // Without the marker, the byte 769 from the end is C5h, the last image byte, so no palette is
  // found. A missing palette is not an error: the picture still decodes, with entry 1 black.
  const TEnd cases[] = {
      {"0Ch marker",
       Pcx(header, TLittleEndianWriter().Add(image).Add(EndPalette()).bytes),
       {1, 254, 7}},
      {"0Dh in the marker's place",
       Pcx(header, TLittleEndianWriter().Add(image).Add(EndPalette(13)).bytes),
       {}},
      {"only 768 bytes left",
       Pcx(header, TLittleEndianWriter().Add(image).Add(noMarker).bytes),
       {}},
      {"reached by a seek", far.bytes, {1, 254, 7}},
      {"version 4 does not look",
       Pcx({.version = 4, .xMax = 1}, TLittleEndianWriter().Add(image).Add(EndPalette()).bytes),
       {}},
  };
  for (const TEnd& c : cases) {
    std::unique_ptr<TUniDIB> raster;
    ASSERT_EQ(Load(c.file, raster), prDecoded) << c.name;
    EXPECT_EQ(RowStart(*raster, 0, 2), (TBytes{1, 0xC5})) << c.name;
    EXPECT_EQ(raster->PaletteEntry(1), c.entry1) << c.name;
  }
}

TEST(PcxReader, LongFileReadAcrossRefills) {
  // 300 lines of 1,000 literal bytes: the image data span several buffer refills.
  TLittleEndianWriter w;
  w.Add(PcxHeader({.xMax = 999, .yMax = 299, .bytesPerLine = 1000}));
  for (unsigned line = 0; line < 300; ++line) {
    // Staying below C0h makes each byte a literal, so the encoded line is as long as the decoded
    // one.
    for (unsigned i = 0; i < 1000; ++i) w.U8((line + i) % 0xC0);
  }
  w.Add(EndPalette());
  std::unique_ptr<TUniDIB> raster;
  ASSERT_EQ(Load(w.bytes, raster), prDecoded);
  for (unsigned line : {0u, 65u, 299u}) {
    for (unsigned i : {0u, 999u}) ASSERT_EQ(raster->Row(299 - line)[i], (line + i) % 0xC0);
  }
  // Shows that the end palette is still found after 300,000 bytes of image data.
  EXPECT_EQ(raster->PaletteEntry(200), (TRgb{200, 55, 7}));
}

TEST(PcxReader, MalformedFiles) {
  // Sizes that make no picture give 1 without a raster: corners 5 and 3 mean a width of 3 - 5 + 1
  // = -1. Data that run out give 3, with the missing bytes zero. Lines longer than the row are no
  // error. The row keeps what fits its stride, padding included: one 8-bit pixel has a 4-byte row,
  // so of 1 to 6 the bytes 1 to 4 stay. Bytes 5 and 6 are dropped but still consumed, and the next
  // line starts at 7.
  const TCase cases[] = {
      {"empty file", {}, 1},
      {"header cut short", testing::Prefix(PcxHeader({}), 100), 1},
      {"width below 1", Pcx({.xMin = 5, .xMax = 3}, {}), 1},
      {"height below 1", Pcx({.yMin = 2, .yMax = 0}, {}), 1},
      {"no planes", Pcx({.planes = 0}, {}), 1},
      {"0 bits per pixel", Pcx({.bpp = 0}, {}), 1},
      {"raster above the bound", Pcx({.xMax = 65535, .yMax = 65535}, {}), 1},
      {"lines cut short",
       Pcx({.xMax = 1, .yMax = 2}, {1, 2, 3}),
       3,
       2,
       3,
       8,
       {{0, 0}, {3, 0}, {1, 2}}},
      {"a line longer than the row: the rest dropped",
       Pcx({.xMax = 0, .yMax = 1, .bytesPerLine = 6}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
       0,
       1,
       2,
       8,
       {{7, 8, 9, 10}, {1, 2, 3, 4}}},
      {"24-bit planes longer than the row",
       Pcx({.xMax = 0, .planes = 3, .bytesPerLine = 3}, {0xC3, 1, 0xC3, 2, 0xC3, 3}),
       0,
       1,
       1,
       24,
       {{3, 2, 1, 3}}},
      {"many 1-bit planes: the rest dropped",
       Pcx({.bpp = 1, .xMax = 0, .yMax = 1, .planes = 4, .bytesPerLine = 8},
           TLittleEndianWriter().U8(0xC8).U8(0xFF).Fill(24).U8(0xC8).U8(0x80).Fill(24).bytes),
       0,
       1,
       2,
       4,
       {{0x10, 0, 0, 0}, {0x11, 0x11, 0x11, 0x11}}},
      {"24 planes of 1 bit on the byte path",
       Pcx({.bpp = 1, .xMax = 0, .planes = 24, .bytesPerLine = 1}, TBytes(24, 0x3F)),
       0,
       1,
       1,
       24,
       {{0x3F, 0x3F, 0x3F, 0x3F}}},
  };
  for (const TCase& c : cases) Check(c);
}

TEST(PcxReader, MissingFileAnswers2) {
  // Starts with a raster to show that it is released even when the file cannot be opened and no
  // byte is read.
  auto raster = std::make_unique<TUniDIB>(1, 1, 8);
  EXPECT_EQ(LoadPCX("/nonexistent/p.pcx", raster), 2);
  EXPECT_EQ(raster, nullptr);
}

}  // namespace
}  // namespace tarvex
