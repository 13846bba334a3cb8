// The public test pictures: good bitmaps decode as Qt's reader decodes them, where the reader
// does not deliberately differ; questionable and bad files only have to come back with a result.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <filesystem>

#include "imaging/bmp_reader.h"
#include "imaging/ost_pcx.h"
#include "imaging/picture_formats.h"
#include "imaging/raster_qimage.h"
#include "imaging/raster_rows.h"
#include "picture_bytes.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using testing::TBytes;

std::vector<fs::path> FilesIn(const std::string& folder) {
  std::vector<fs::path> files;
  const std::string root = testing::SharedFixturesFolder();
  // No fixtures gives an empty list, not a failure; the callers turn that into a skipped test.
  if (root.empty() || !fs::is_directory(root + "/" + folder)) return files;
  for (const auto& entry : fs::directory_iterator(root + "/" + folder)) {
    if (entry.is_regular_file() && entry.path().extension() != ".tsv" &&
        entry.path().extension() != ".txt") {
      files.push_back(entry.path());
    }
  }
  // directory_iterator promises no order, so sorting keeps runs and their failure output
  // comparable.
  std::sort(files.begin(), files.end());
  return files;
}

// Little-endian read; the caller must make sure that four bytes exist at offset. The top byte is
// widened to unsigned first because shifting it by 24 as an int could reach the sign bit.
std::uint32_t DWordAt(const TBytes& bytes, std::size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         std::uint32_t(bytes[offset + 3]) << 24;
}

TEST(Fixtures, GoodBitmapsMatchQtsReader) {
  const auto files = FilesIn("bmpsuite/g");
  if (files.empty()) GTEST_SKIP() << "no shared fixtures";
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const TBytes file = testing::ReadFileBytes(path.string());
    std::unique_ptr<TUniDIB> raster;
    const std::uint8_t result = LoadBMP(path.string(), raster);
    // The info header follows the 14-byte file header and starts with its own size. LoadBMP takes
    // sizes 12, 40 and 64 only; a good bitmap with another size, such as 108 or 124, must give
    // result 5 and no raster.
    const std::uint32_t headerSize = DWordAt(file, 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 64) {
      EXPECT_EQ(result, 5);
      EXPECT_EQ(raster, nullptr);
      continue;
    }
    ASSERT_EQ(result, 0);
    // Both pictures are brought to three bytes a pixel, so rows compare byte for byte whatever the
    // source depth.
    const QImage ours = RasterToQImage(*raster).convertToFormat(QImage::Format_RGB888);
    QImageReader reader(QString::fromStdString(path.string()));
    const QImage theirs = reader.read().convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(theirs.isNull()) << reader.errorString().toStdString();
    ASSERT_EQ(ours.size(), theirs.size());
    // Decoders differ in how they widen 5-bit channels (Qt's leaves the low bits 0), so 16-bit
    // pictures are compared in their 5 significant bits; the widening rule itself is held in the
    // decode tests.
    const int significant = file[28] == 16 ? 0xF8 : 0xFF;
    // Only width * 3 bytes of each line are compared: QImage pads its lines to 32 bits, and the
    // padding is not picture data.
    for (int y = 0; y < ours.height(); ++y) {
      const std::uint8_t* a = ours.constScanLine(y);
      const std::uint8_t* b = theirs.constScanLine(y);
      for (int i = 0; i < ours.width() * 3; ++i) {
        ASSERT_EQ(a[i] & significant, b[i] & significant) << "line " << y << " byte " << i;
      }
    }
  }
}

TEST(Fixtures, QuestionableAndBadFilesGiveAResult) {
  struct TFolder {
    const char* name;
    TPictureReader reader;
  };
  // Counted over all three folders, so the test is skipped only if none of them yields a file.
  int seen = 0;
  for (const TFolder& folder :
       {TFolder{"bmpsuite/b", LoadBMP}, {"bmpsuite/q", LoadBMP}, {"pcx-pillow", LoadPCX}}) {
    for (const fs::path& path : FilesIn(folder.name)) {
      SCOPED_TRACE(path.string());
      ++seen;
      std::unique_ptr<TUniDIB> raster;
      const std::uint8_t result = folder.reader(path.string(), raster);
      EXPECT_TRUE(result == 0 || result == 1 || result == 3 || result == 5) << int(result);
      // Results 0 and 3 come with a raster, 1 and 5 without. Result 3 stands for a picture cut
      // short, which is still delivered.
      EXPECT_EQ(raster != nullptr, result == 0 || result == 3);
      // No expected pixels exist for these files. Converting the raster still makes the code walk
      // it, so a raster with inconsistent sizes has a chance to show itself.
      if (raster) (void)RasterToQImage(*raster);
    }
  }
  if (seen == 0) GTEST_SKIP() << "no shared fixtures";
}

TEST(Fixtures, KnownOutcomes) {
  // Once a fixtures folder is configured, the files named below must be in it: a missing one fails
  // the test instead of skipping it.
  const std::string root = testing::SharedFixturesFolder();
  if (root.empty()) GTEST_SKIP() << "no shared fixtures";
  struct TOutcome {
    const char* file;
    TPictureReader reader;
    std::uint8_t result;
  };
  for (const TOutcome& o : {TOutcome{"bmpsuite/b/badwidth.bmp", LoadBMP, 1},
                            {"bmpsuite/b/reallybig.bmp", LoadBMP, 1},
                            {"bmpsuite/b/shortfile.bmp", LoadBMP, 3},
                            {"bmpsuite/b/badplanes.bmp", LoadBMP, 5},
                            {"bmpsuite/b/badheadersize.bmp", LoadBMP, 5},
                            {"pcx-pillow/pcx_overrun.bin", LoadPCX, 3}}) {
    std::unique_ptr<TUniDIB> raster;
    EXPECT_EQ(o.reader(root + "/" + o.file, raster), o.result) << o.file;
  }
  // Four planes of one bit, 1 x 1: the pixel is palette index 3.
  std::unique_ptr<TUniDIB> raster;
  ASSERT_EQ(LoadPCX(root + "/pcx-pillow/p_4_planes.pcx", raster), prDecoded);
  // A 4-bit raster keeps two pixels in a byte, the left one in the high nibble.
  EXPECT_EQ(raster->Row(0)[0] >> 4, 3);
}

}  // namespace
}  // namespace tarvex
