/*
 * Tests the table that ties each picture kind to a file extension, a header check and a reader.
 * Lookups by kind and by file name must lead to the same table entries, so they are compared by
 * address. Readers and header checks run on small pictures built in memory, which the readers get
 * as files in a temporary folder. The last test pins the numeric result codes and their texts.
 */
#include "imaging/picture_formats.h"

#include <gtest/gtest.h>

#include <set>

#include "picture_bytes.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

using testing::TBytes;

TEST(PictureFormats, OneFormatPerKindInTheOrderOfTheKinds) {
  const auto formats = PictureFormats();
  // The entries are indexed below, so a wrong count ends the test here.
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0].kind, TPictureKind::Bmp);
  EXPECT_EQ(formats[0].extension, ".BMP");
  EXPECT_EQ(formats[1].kind, TPictureKind::Pcx);
  EXPECT_EQ(formats[1].extension, ".PCX");
  for (const TPictureFormat& format : formats) {
    // PictureFormatOf must return a reference into the same table that PictureFormats() shows; a
    // copied entry would have another address.
    EXPECT_EQ(&PictureFormatOf(format.kind), &format);
    EXPECT_NE(format.read, nullptr);
  }
}

TEST(PictureFormats, FileNamesFindTheirFormatInAnyCase) {
  EXPECT_EQ(PictureFormatForFileName("A.BMP"), &PictureFormatOf(TPictureKind::Bmp));
  EXPECT_EQ(PictureFormatForFileName("dir/a.Bmp"), &PictureFormatOf(TPictureKind::Bmp));
  EXPECT_EQ(PictureFormatForFileName(".pcx"), &PictureFormatOf(TPictureKind::Pcx));
  // The last extension decides.
  EXPECT_EQ(PictureFormatForFileName("a.pcx.bmp"), &PictureFormatOf(TPictureKind::Bmp));
  EXPECT_EQ(PictureFormatForFileName("a.bmpx"), nullptr);
  EXPECT_EQ(PictureFormatForFileName("bmp"), nullptr);
  EXPECT_EQ(PictureFormatForFileName(""), nullptr);
}

TEST(PictureFormats, EachReaderReadsItsOwnFormatOnly) {
  testing::TTempDir dir;
  TBytes bmp = testing::BmHeader({.bitCount = 24});
  // One 24-bit pixel takes 3 bytes, and the fourth pads the row to a multiple of 4.
  bmp.insert(bmp.end(), {1, 2, 3, 0});
  TBytes pcx = testing::PcxHeader({});
  // Both bytes are below 0xC0, so run-length decoding takes them as they are, and they fill the
  // one line of bytesPerLine = 2.
  pcx.insert(pcx.end(), {7, 0});
  testing::WriteFileBytes(dir.file("p.bmp"), bmp);
  testing::WriteFileBytes(dir.file("p.pcx"), pcx);
  std::unique_ptr<TUniDIB> raster;
  const TPictureReader readBmp = PictureFormatOf(TPictureKind::Bmp).read;
  const TPictureReader readPcx = PictureFormatOf(TPictureKind::Pcx).read;
  EXPECT_EQ(readBmp(dir.file("p.bmp"), raster), prDecoded);
  EXPECT_EQ(readPcx(dir.file("p.bmp"), raster), prUnsupported);
  EXPECT_EQ(readPcx(dir.file("p.pcx"), raster), prDecoded);
  EXPECT_EQ(readBmp(dir.file("p.pcx"), raster), prUnsupported);
  EXPECT_EQ(readBmp(dir.file("missing.bmp"), raster), prCannotOpen);
}

// The header check answers what the reader answers whenever the header alone decides, and
// passes a header whose pixels are damaged or missing: those only the reader finds.
TEST(PictureFormats, TheHeaderCheckRefusesWhatTheReaderRefusesForItsHeader) {
  struct TCase {
    const char* what;
    TPictureKind kind;
    TBytes bytes;
    // What checkHeader must answer; prDecoded here means only that the header passes.
    TPictureResult header;
  };
  TBytes bmp = testing::BmHeader({.bitCount = 24});
  bmp.insert(bmp.end(), {1, 2, 3, 0});
  TBytes pcx = testing::PcxHeader({});
  pcx.insert(pcx.end(), {7, 0});
  // Its pixels would take 64 rows of 192 bytes, 12288 in all, but the file ends after the 54
  // header bytes.
  TBytes shortPixels = testing::BmHeader({.width = 64, .height = 64, .bitCount = 24});
  TBytes cutHeader = testing::BmHeader({});
  cutHeader.resize(30);
  // The other format's header gives prUnsupported, an empty or cut one prMalformed. The offset
  // 4000 lies past a 54-byte file, and xMin = 5 with xMax = 3 gives a width of 3 - 5 + 1 = -1.
  const TCase cases[] = {
      {"bmp", TPictureKind::Bmp, bmp, prDecoded},
      {"bmp without its pixels", TPictureKind::Bmp, shortPixels, prDecoded},
      {"empty bmp", TPictureKind::Bmp, {}, prMalformed},
      {"bmp header cut short", TPictureKind::Bmp, cutHeader, prMalformed},
      {"bmp of another header size", TPictureKind::Bmp, testing::BmHeader({.headerSize = 52}),
       prUnsupported},
      {"bmp of two planes", TPictureKind::Bmp, testing::BmHeader({.planes = 2}), prUnsupported},
      {"bmp pixels past the end", TPictureKind::Bmp, testing::BmHeader({.dataOffset = 4000}),
       prMalformed},
      {"bmp RLE8 of 4 bits", TPictureKind::Bmp,
       testing::BmHeader({.bitCount = 4, .compression = 1}), prMalformed},
      {"pcx read as bmp", TPictureKind::Bmp, pcx, prUnsupported},
      {"pcx", TPictureKind::Pcx, pcx, prDecoded},
      {"empty pcx", TPictureKind::Pcx, {}, prMalformed},
      {"pcx header cut short", TPictureKind::Pcx, TBytes(pcx.begin(), pcx.begin() + 100),
       prMalformed},
      {"pcx of no planes", TPictureKind::Pcx, testing::PcxHeader({.planes = 0}), prMalformed},
      {"pcx of width 0", TPictureKind::Pcx, testing::PcxHeader({.xMin = 5, .xMax = 3}),
       prMalformed},
      {"bmp read as pcx", TPictureKind::Pcx, bmp, prUnsupported},
  };
  testing::TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TPictureFormat& format = PictureFormatOf(c.kind);
    // The check sees at most headerBytes bytes, fewer for a shorter file. It gets the whole size
    // separately, without which it could not tell that a pixel offset lies past the end.
    const TBytes head(c.bytes.begin(), c.bytes.begin() + std::ptrdiff_t(std::min(
                                                             c.bytes.size(), format.headerBytes)));
    const TPictureResult header =
        format.checkHeader(head, static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_EQ(header, c.header);
    testing::WriteFileBytes(dir.file("picture"), c.bytes);
    std::unique_ptr<TUniDIB> raster;
    const TPictureResult read = format.read(dir.file("picture"), raster);
    if (header != prDecoded) {
      EXPECT_EQ(read, header);
    }
  }
}

TEST(PictureResult, CodesAndTexts) {
  EXPECT_EQ(prDecoded, 0);
  EXPECT_EQ(prMalformed, 1);
  EXPECT_EQ(prCannotOpen, 2);
  EXPECT_EQ(prReadError, 3);
  EXPECT_EQ(prUnsupported, 5);
  EXPECT_STREQ(PictureResultText(prMalformed), "the picture is damaged");
  EXPECT_STREQ(PictureResultText(prCannotOpen), "the file cannot be opened");
  EXPECT_STREQ(PictureResultText(prReadError),
               "the file ends before the picture does, or cannot be read");
  EXPECT_STREQ(PictureResultText(prUnsupported),
               "not a picture of this kind or a variant that is not read");
  // The value 4 has no name among the codes above and gets the general text.
  EXPECT_STREQ(PictureResultText(TPictureResult(4)), "the picture cannot be read");
}

}  // namespace
}  // namespace tarvex
