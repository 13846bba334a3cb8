/*
 * Turns rasters into Qt images in two ways: RasterToQImage copies the pixels and puts the top line
 * first, while RasterRowsAsQImage wraps the raster's own memory and leaves the rows in their
 * order.
 */
#include "imaging/raster_qimage.h"

#include "imaging/raster_rows.h"

namespace tarvex {

namespace {

QList<QRgb> ColourTableOf(const TUniDIB& raster) {
  QList<QRgb> colours;
  colours.reserve(raster.NumColors());
  for (const TRgb& entry : raster.Palette()) {
    colours.push_back(qRgb(entry.red, entry.green, entry.blue));
  }
  return colours;
}

// Qt calls this when the image data goes; deleting the heap-held shared_ptr drops the image's
// share of the raster.
void ReleaseRaster(void* holder) {
  delete static_cast<std::shared_ptr<const TUniDIB>*>(holder);
}

}  // namespace

QImage RasterToQImage(const TUniDIB& raster) {
  const int width = raster.Width();
  const int height = raster.Height();
  if (raster.HasPalette()) {
    QImage image(width, height, QImage::Format_Indexed8);
    if (image.isNull()) return image;
    image.setColorTable(ColourTableOf(raster));
    for (int line = 0; line < height; ++line) {
      RowIndices(raster, height - 1 - line, image.scanLine(line));
    }
    return image;
  }
  QImage image(width, height, QImage::Format_RGB888);
  if (image.isNull()) return image;
  for (int line = 0; line < height; ++line) RowRgb(raster, height - 1 - line, image.scanLine(line));
  return image;
}

QImage RasterRowsAsQImage(std::shared_ptr<const TUniDIB> raster) {
  if (!raster) return {};
  QImage::Format format = QImage::Format_Invalid;
  if (raster->BitCount() == 8 && raster->NumColors() == 256) {
    // Every index has its colour, so no pixel reads past the table.
    format = QImage::Format_Indexed8;
  } else if (raster->BitCount() == 24 && !raster->HasPalette()) {
    format = QImage::Format_BGR888;
  } else {
    return {};
  }
  // Taken before the move empties `raster`; the holder keeps the object behind it alive.
  const TUniDIB& rows = *raster;
  auto* holder = new std::shared_ptr<const TUniDIB>(std::move(raster));
  QImage image(rows.Pixels(), rows.Width(), rows.Height(), rows.RowBytes(), format, ReleaseRaster,
               holder);
  if (image.isNull()) {
    // A null image has taken no ownership, so the holder is deleted here.
    delete holder;
    return image;
  }
  if (format == QImage::Format_Indexed8) image.setColorTable(ColourTableOf(rows));
  return image;
}

}  // namespace tarvex
