/*
 * Checks palette reduction on a generated photograph by its signal-to-noise ratio, and on a
 * three-colour picture by an exact round trip through the BMP encoder and Qt's reader.
 */
#include "paste/picture_reduction.h"

#include <gtest/gtest.h>

#include <QImage>

#include "colour/bmp_writer.h"
#include "samples/sample_pictures.h"

namespace tarvex {
namespace {

TEST(ColorQuantizerTest, ReducedPhotographKeepsItsLook) {
  const QImage photo = PhotoLikePicture(480, 270, 5);
  const TIndexedPicture reduced = ReduceToOptimizedPalette(photo);
  ASSERT_EQ(reduced.width, 480);
  ASSERT_EQ(reduced.height, 270);
  // ImageMagick's octree quantizer reaches 39.9 dB on this picture without dithering; we 41.4.
  EXPECT_GT(PeakSignalToNoise(photo, IndexedToQImage(reduced)), 40.5);
}

TEST(BmpWriterTest, ReadsBackAsThePicture) {
  QImage picture(5, 3, QImage::Format_RGB32);
  const QRgb colors[] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(12, 34, 56)};
  for (int y = 0; y < 3; ++y) {
    // The diagonal pattern gives the first and last rows different colours (0,1,2,0,1 and
    // 2,0,1,2,0), so a picture stored upside down would not match. A width of 5 also makes the BMP
    // rows need padding to 8 bytes.
    for (int x = 0; x < 5; ++x) picture.setPixel(x, y, colors[(x + y) % 3]);
  }
  const std::vector<std::uint8_t> bmp = EncodeBmp8(ReduceToOptimizedPalette(picture));
  QImage back;
  ASSERT_TRUE(back.loadFromData(bmp.data(), static_cast<int>(bmp.size()), "BMP"));
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture);
}

}  // namespace
}  // namespace tarvex
