#include "ui/picture_decode.h"

#include "imaging/picture_formats.h"
#include "imaging/raster_qimage.h"

namespace tarvex {

namespace {

const TPictureFormat* FormatOf(TEntryKind kind) {
  switch (kind) {
    case TEntryKind::ekBitmap:
      return &PictureFormatOf(TPictureKind::Bmp);
    case TEntryKind::ekPcx:
      return &PictureFormatOf(TPictureKind::Pcx);
    default:
      return nullptr;
  }
}

}  // namespace

std::optional<QImage> DecodeEntryPicture(TEntryKind kind, const std::string& workFile,
                                         std::unique_ptr<TShownRaster>& shownRaster) {
  shownRaster.reset();
  const TPictureFormat* format = FormatOf(kind);
  if (format == nullptr || format->read(workFile, shownRaster) != prDecoded || !shownRaster) {
    shownRaster.reset();
    return std::nullopt;
  }
  return RasterToQImage(*shownRaster);
}

}  // namespace tarvex
