/*
 * Checks that a picture encoded by EncodeBmp8 and written to a file comes back through LoadBMP
 * with the same colours, comparing both as RGB images.
 */
#include <gtest/gtest.h>

#include <memory>

#include "colour/bmp_writer.h"
#include "imaging/bmp_reader.h"
#include "imaging/raster_qimage.h"
#include "paste/picture_reduction.h"
#include "samples/sample_pictures.h"
#include "testsupport/temp_dir.h"

namespace tarvex {
namespace {

TEST(PasteLoadBmpTest, WrittenPictureReadsBackThroughLoadBMP) {
  testing::TTempDir dir;
  // Odd widths, so that rows carry padding.
  for (const QSize size : {QSize(37, 19), QSize(1, 1), QSize(640, 480)}) {
    const TIndexedPicture reduced =
        ReduceToOptimizedPalette(PhotoLikePicture(size.width(), size.height(), 3));
    const std::string path = dir.file("pasted.bmp");
    const std::vector<std::uint8_t> bytes = EncodeBmp8(reduced);
    testing::WriteFileBytes(path, bytes);
    std::unique_ptr<TUniDIB> raster;
    ASSERT_EQ(LoadBMP(path, raster), prDecoded) << size.width();
    ASSERT_TRUE(raster);
    EXPECT_EQ(RasterToQImage(*raster).convertToFormat(QImage::Format_RGB32),
              IndexedToQImage(reduced).convertToFormat(QImage::Format_RGB32))
        << size.width();
  }
}

}  // namespace
}  // namespace tarvex
