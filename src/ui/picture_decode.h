#pragma once

#include <QImage>
#include <memory>
#include <optional>
#include <string>

#include "archive/war_dir_entry.h"
#include "imaging/uni_dib.h"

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

// Decodes the picture in `workFile` for an ekBitmap or ekPcx entry. On success `shownRaster` holds
// the new raster and the result is the picture to show; on failure `shownRaster` is empty and
// the result is nothing.
std::optional<TDecodedPicture> DecodeEntryPicture(TEntryKind kind, const std::string& workFile,
                                                  std::shared_ptr<TShownRaster>& shownRaster);

}  // namespace tarvex
