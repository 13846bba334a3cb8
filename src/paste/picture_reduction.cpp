/*
 * Reduces a QImage to one palette index per pixel, against a given palette or one chosen from the
 * picture itself, and builds Format_Indexed8 images from such results. A picture is first brought
 * to 32-bit pixels, which the quantizer, the mapper and the palette check then read in place
 * through spans. The spans own nothing, so the QImage behind them has to outlive them.
 */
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

// Both 32-bit formats lay out red, green and blue alike, so either passes through sharing its
// pixels; an ARGB32 picture keeps its alpha byte. A null picture stays null.
QImage Rgb32Of(const QImage& picture) {
  return picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
             ? picture
             : picture.convertToFormat(QImage::Format_RGB32);
}

// The pixels of a 32-bit picture as one run: its rows have no padding.
std::span<const std::uint32_t> PixelsOf(const QImage& rgb32) {
  return {reinterpret_cast<const std::uint32_t*>(rgb32.constBits()),
          static_cast<std::size_t>(rgb32.width()) * static_cast<std::size_t>(rgb32.height())};
}

QImage IndexedImage(std::int32_t width, std::int32_t height, std::span<const TRgb> colours,
                    const std::vector<std::uint8_t>& pixels) {
  QImage image(width, height, QImage::Format_Indexed8);
  // Null when the size is empty or the memory cannot be had; there are no rows to fill then.
  if (image.isNull()) return image;
  QList<QRgb> table;
  table.reserve(static_cast<qsizetype>(colours.size()));
  for (const TRgb& c : colours) table.push_back(qRgb(c.red, c.green, c.blue));
  image.setColorTable(table);
  const auto columns = static_cast<std::size_t>(width);
  // QImage pads each row to a multiple of 4 bytes while `pixels` has no padding: at width 5 the
  // rows start 8 bytes apart in the image but 5 apart in the source. Hence one copy per row.
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * columns, columns);
  }
  return image;
}

}  // namespace

TRemappedPicture RemapToBmpPalette(const QImage& picture, const TBmpPalette& palette, bool dither) {
  if (picture.isNull()) return {};
  const QImage rgb32 = Rgb32Of(picture);
  if (rgb32.isNull()) return {};
  return RemapToPalette(palette, rgb32.width(), PixelsOf(rgb32), dither);
}

bool PictureInPalette(const QImage& picture, const TBmpPalette& palette) {
  const QImage rgb32 = Rgb32Of(picture);
  return !rgb32.isNull() && !palette.colours.empty() &&
         UsesOnlyPaletteColours(palette.colours, PixelsOf(rgb32));
}

QImage IndexedToQImage(const TRemappedPicture& picture) {
  return IndexedImage(picture.width, picture.height, picture.palette.colours, picture.pixels);
}

TIndexedPicture ReduceToOptimizedPalette(const QImage& picture) {
  TIndexedPicture reduced;
  if (picture.isNull()) return reduced;
  const QImage rgb32 = Rgb32Of(picture);
  reduced.width = rgb32.width();
  reduced.height = rgb32.height();

  TColorQuantizer quantizer(MaxChosenColors, 8);
  quantizer.ReservePixels(static_cast<std::size_t>(reduced.width) *
                          static_cast<std::size_t>(reduced.height));
  // The first pass only collects colours; the palette must be complete before the second pass can
  // map any pixel to it.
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
  return IndexedImage(picture.width, picture.height, picture.palette, picture.pixels);
}

}  // namespace tarvex
