#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/uni_dib.h"

namespace tarvex {

// Decodes a ZSoft PCX picture into a new raster. A raster held on entry is released first.
// Result: 0 decoded (raster set); 1 malformed file (raster cleared); 2 the file cannot be opened;
// 3 the file ended or could not be read before the picture was complete (raster as far as
// decoded); 5 the first byte is not 10 (raster cleared). Raises nothing.
std::uint8_t LoadPCX(const std::string& fileName, std::unique_ptr<TUniDIB>& raster);

}  // namespace tarvex
