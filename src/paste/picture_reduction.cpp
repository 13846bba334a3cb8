#include "paste/picture_reduction.h"

#include <cstring>
#include <span>

#include "colour/color_quantizer.h"
#include "colour/palette_mapper.h"

namespace tarvex {

namespace {

std::span<const std::uint32_t> RowOf(const QImage& rgb32, int y) {
  return {reinterpret_cast<const std::uint32_t*>(rgb32.constScanLine(y)),
          static_cast<std::size_t>(rgb32.width())};
}

}  // namespace

TIndexedPicture ReduceToOptimizedPalette(const QImage& picture) {
  TIndexedPicture reduced;
  if (picture.isNull()) return reduced;
  const QImage rgb32 =
      picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
          ? picture
          : picture.convertToFormat(QImage::Format_RGB32);
  reduced.width = rgb32.width();
  reduced.height = rgb32.height();

  TColorQuantizer quantizer(MaxChosenColors, 8);
  quantizer.ReservePixels(static_cast<std::size_t>(reduced.width) *
                          static_cast<std::size_t>(reduced.height));
  for (int y = 0; y < rgb32.height(); ++y) quantizer.AddPixels(RowOf(rgb32, y));
  reduced.palette = OptimizedPalette(quantizer.Colors());

  TPaletteMapper mapper(reduced.palette);
  const auto width = static_cast<std::size_t>(reduced.width);
  reduced.pixels.resize(width * static_cast<std::size_t>(reduced.height));
  for (int y = 0; y < rgb32.height(); ++y) {
    mapper.MapPixels(RowOf(rgb32, y), reduced.pixels.data() + static_cast<std::size_t>(y) * width);
  }
  return reduced;
}

QImage IndexedToQImage(const TIndexedPicture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_Indexed8);
  if (image.isNull()) return image;
  QList<QRgb> table;
  table.reserve(PaletteSize);
  for (const TRgb& c : picture.palette) table.push_back(qRgb(c.red, c.green, c.blue));
  image.setColorTable(table);
  const auto width = static_cast<std::size_t>(picture.width);
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(image.scanLine(y), picture.pixels.data() + static_cast<std::size_t>(y) * width,
                width);
  }
  return image;
}

}  // namespace tarvex
