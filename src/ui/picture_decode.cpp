/*
 * Turns the bytes of a bitmap or PCX entry into an image to draw. The entry's kind picks the
 * format, whose reader fills a raster; the image then uses the raster's rows directly where
 * possible and is a converted copy otherwise.
 */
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

std::optional<TDecodedPicture> DecodeEntryPicture(TEntryKind kind, const TFileStretch& bytes,
                                                  const std::shared_ptr<TRasterMemory>& memory,
                                                  std::shared_ptr<TShownRaster>& shownRaster) {
  // Let go before decoding, so that the old raster does not itself hold on to the block in
  // `memory`, and so that each failure below leaves it empty.
  shownRaster.reset();
  const TPictureFormat* format = FormatOf(kind);
  std::unique_ptr<TUniDIB> raster;
  if (format == nullptr || format->readStretch(bytes, raster, memory) != prDecoded || !raster) {
    return std::nullopt;
  }
  shownRaster = std::move(raster);
  // Takes the shared pointer, as the image shares the raster's rows.
  QImage rows = RasterRowsAsQImage(shownRaster);
  if (!rows.isNull()) return TDecodedPicture{std::move(rows), true};
  return TDecodedPicture{RasterToQImage(*shownRaster), false};
}

}  // namespace tarvex
