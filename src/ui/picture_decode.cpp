#include "ui/picture_decode.h"

#include <QImageReader>

#include "ui/ui_text.h"

namespace tarvex {

// The one place where entry pictures are decoded. BMP goes through Qt's reader for now and PCX
// is answered as unknown; the project's own readers (LoadBMP, LoadPCX into a TUniDIB, drawn with
// RasterToQImage) take this place when they land.
std::optional<QImage> DecodeEntryPicture(TEntryKind kind, const std::string& workFile,
                                         std::unique_ptr<TShownRaster>& shownRaster) {
  shownRaster.reset();
  if (kind != TEntryKind::ekBitmap) return std::nullopt;
  QImageReader reader(PathFromCore(workFile), "bmp");
  QImage picture = reader.read();
  if (picture.isNull()) return std::nullopt;
  shownRaster = std::make_unique<TShownRaster>(picture);
  return picture;
}

}  // namespace tarvex
