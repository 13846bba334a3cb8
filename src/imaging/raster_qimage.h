#pragma once

#include <QImage>

#include "imaging/uni_dib.h"

namespace tarvex {

// The raster as a picture to draw at 1:1, the top line first: a raster with a palette as an
// indexed image whose colour table holds its NumColors colours, any other as 8-bit RGB (see
// RowRgb). A null image when the memory for it cannot be had.
QImage RasterToQImage(const TUniDIB& raster);

}  // namespace tarvex
