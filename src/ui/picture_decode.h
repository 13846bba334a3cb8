#pragma once

#include <QImage>
#include <memory>
#include <optional>

#include "archive/war_dir_entry.h"
#include "imaging/raster_memory.h"
#include "imaging/uni_dib.h"
#include "support/file_copy.h"

namespace tarvex {

// The raster of the last decoded picture (ShownRaster). The viewer owns it, keeps it after drawing
// and releases it just before the next decode; a picture made from its rows shares it.
using TShownRaster = TUniDIB;

// A decoded picture to draw: the raster's own rows where Qt draws them as they are (upside
// down, see RasterRowsAsQImage), else a converted copy the right way up.
struct TDecodedPicture {
  QImage image;
  bool upsideDown = false;
};

// Decodes the picture of an ekBitmap or ekPcx entry from its bytes where they lie in the
// archive, its pixels in `memory`'s block (kept from one picture to the next) when that is free.
// On success `shownRaster` holds the new raster and the result is the picture to show; on
// failure `shownRaster` is empty and the result is nothing.
std::optional<TDecodedPicture> DecodeEntryPicture(TEntryKind kind, const TFileStretch& bytes,
                                                  const std::shared_ptr<TRasterMemory>& memory,
                                                  std::shared_ptr<TShownRaster>& shownRaster);

}  // namespace tarvex
