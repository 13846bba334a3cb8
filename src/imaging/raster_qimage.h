#pragma once

#include <QImage>
#include <memory>

#include "imaging/uni_dib.h"

namespace tarvex {

// The raster as a picture to draw at 1:1, the top line first: a raster with a palette as an
// indexed image whose colour table holds its NumColors colours, any other as 8-bit RGB (see
// RowRgb). A null image when the memory for it cannot be had.
QImage RasterToQImage(const TUniDIB& raster);

// The raster's own pixel memory as a picture, without a copy, for the rasters whose rows Qt draws
// as they are: 8 bits with a palette (indexed) and 24 bits (blue, green, red). The picture's line
// k is raster row k, so it stands upside down: the bottom line of the picture comes first. The
// image shares the raster and keeps it alive. A null image for every other raster.
QImage RasterRowsAsQImage(std::shared_ptr<const TUniDIB> raster);

}  // namespace tarvex
