#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/uni_dib.h"

namespace tarvex {

// Decodes a Windows or OS/2 bitmap ("BM" with a 12, 40 or 64-byte header; uncompressed,
// bit-field, RLE8 or RLE4 data) or a Windows 1.x bitmap into a new raster. A raster held on entry
// is released first. Result: 0 decoded (raster set); 1 malformed file (raster cleared); 2 the
// file cannot be opened; 3 the file ended or could not be read before the picture was complete
// (raster as far as decoded); 5 not a supported bitmap (raster cleared). Raises nothing.
std::uint8_t LoadBMP(const std::string& fileName, std::unique_ptr<TUniDIB>& raster);

}  // namespace tarvex
