#pragma once

#include <memory>
#include <string>

#include "imaging/picture_result.h"
#include "imaging/uni_dib.h"

namespace tarvex {

// Decodes a Windows or OS/2 bitmap ("BM" with a 12, 40 or 64-byte header; uncompressed,
// bit-field, RLE8 or RLE4 data) or a Windows 1.x bitmap into a new raster. A raster held on entry
// is released first. prUnsupported: not a bitmap of these kinds. Raises nothing.
TPictureResult LoadBMP(const std::string& fileName, std::unique_ptr<TUniDIB>& raster);

}  // namespace tarvex
