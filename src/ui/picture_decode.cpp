#include "ui/picture_decode.h"

#include "imaging/bmp_reader.h"
#include "imaging/ost_pcx.h"
#include "imaging/raster_qimage.h"

namespace tarvex {

std::optional<QImage> DecodeEntryPicture(TEntryKind kind, const std::string& workFile,
                                         std::unique_ptr<TShownRaster>& shownRaster) {
  shownRaster.reset();
  std::uint8_t result = 1;
  if (kind == TEntryKind::ekBitmap) {
    result = LoadBMP(workFile, shownRaster);
  } else if (kind == TEntryKind::ekPcx) {
    result = LoadPCX(workFile, shownRaster);
  }
  if (result != 0 || !shownRaster) {
    shownRaster.reset();
    return std::nullopt;
  }
  return RasterToQImage(*shownRaster);
}

}  // namespace tarvex
