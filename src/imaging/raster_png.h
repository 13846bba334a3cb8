#pragma once

#include <cstdint>
#include <vector>

#include "imaging/uni_dib.h"

namespace tarvex {

// The raster as a PNG, the top line as its first row: a raster with a palette as an indexed PNG
// of BitCount bits per pixel whose palette holds exactly its NumColors colours and whose pixel
// values are its indices; any other raster as 8-bit RGB (see RowRgb). False when the encoder
// fails.
bool EncodeRasterPng(const TUniDIB& raster, std::vector<std::uint8_t>& png);

}  // namespace tarvex
