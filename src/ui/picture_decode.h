#pragma once

#include <QImage>
#include <memory>
#include <optional>
#include <string>

#include "archive/war_dir_entry.h"
#include "imaging/uni_dib.h"

namespace tarvex {

// The raster of the last decoded picture (ShownRaster). The viewer owns it, keeps it after drawing
// and releases it just before the next decode.
using TShownRaster = TUniDIB;

// Decodes the picture in `workFile` for an ekBitmap or ekPcx entry. On success `shownRaster` holds
// the new raster and the result is the picture to show; on failure `shownRaster` is empty and
// the result is nothing.
std::optional<QImage> DecodeEntryPicture(TEntryKind kind, const std::string& workFile,
                                         std::unique_ptr<TShownRaster>& shownRaster);

}  // namespace tarvex
