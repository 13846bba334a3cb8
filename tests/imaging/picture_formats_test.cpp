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
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0].kind, TPictureKind::Bmp);
  EXPECT_EQ(formats[0].extension, ".BMP");
  EXPECT_EQ(formats[1].kind, TPictureKind::Pcx);
  EXPECT_EQ(formats[1].extension, ".PCX");
  for (const TPictureFormat& format : formats) {
    EXPECT_EQ(&PictureFormatOf(format.kind), &format);
    EXPECT_NE(format.read, nullptr);
  }
}

TEST(PictureFormats, FileNamesFindTheirFormatInAnyCase) {
  EXPECT_EQ(PictureFormatForFileName("A.BMP"), &PictureFormatOf(TPictureKind::Bmp));
  EXPECT_EQ(PictureFormatForFileName("dir/a.Bmp"), &PictureFormatOf(TPictureKind::Bmp));
  EXPECT_EQ(PictureFormatForFileName(".pcx"), &PictureFormatOf(TPictureKind::Pcx));
  EXPECT_EQ(PictureFormatForFileName("a.pcx.bmp"), &PictureFormatOf(TPictureKind::Bmp));
  EXPECT_EQ(PictureFormatForFileName("a.bmpx"), nullptr);
  EXPECT_EQ(PictureFormatForFileName("bmp"), nullptr);
  EXPECT_EQ(PictureFormatForFileName(""), nullptr);
}

TEST(PictureFormats, EachReaderReadsItsOwnFormatOnly) {
  testing::TTempDir dir;
  TBytes bmp = testing::BmHeader({.bitCount = 24});
  bmp.insert(bmp.end(), {1, 2, 3, 0});
  TBytes pcx = testing::PcxHeader({});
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
  EXPECT_STREQ(PictureResultText(TPictureResult(4)), "the picture cannot be read");
}

}  // namespace
}  // namespace tarvex
