#pragma once

#include <cstdint>

#include "imaging/uni_dib.h"

namespace tarvex {

// Raster row y (0 is the bottom line) as one palette index per pixel, Width bytes; for rasters
// with a palette.
void RowIndices(const TUniDIB& raster, std::int32_t y, std::uint8_t* out);

// Raster row y as red, green, blue per pixel, 3 x Width bytes: palette indices in their palette
// colours, 16-bit 5-5-5 channels v widened as (v << 3) | (v >> 2), 24-bit pixels as blue, green,
// red and 32-bit ones as blue, green, red and an unused byte.
void RowRgb(const TUniDIB& raster, std::int32_t y, std::uint8_t* out);

}  // namespace tarvex
