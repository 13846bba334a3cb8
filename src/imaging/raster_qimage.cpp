#include "imaging/raster_qimage.h"

#include "imaging/raster_rows.h"

namespace tarvex {

QImage RasterToQImage(const TUniDIB& raster) {
  const int width = raster.Width();
  const int height = raster.Height();
  if (raster.HasPalette()) {
    QImage image(width, height, QImage::Format_Indexed8);
    if (image.isNull()) return image;
    QList<QRgb> colours;
    colours.reserve(raster.NumColors());
    for (const TRgb& entry : raster.Palette()) {
      colours.push_back(qRgb(entry.red, entry.green, entry.blue));
    }
    image.setColorTable(colours);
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

}  // namespace tarvex
