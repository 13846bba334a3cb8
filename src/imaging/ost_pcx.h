#pragma once

#include <memory>
#include <string>

#include "imaging/picture_result.h"
#include "imaging/uni_dib.h"

namespace tarvex {

// Decodes a ZSoft PCX picture into a new raster. A raster held on entry is released first.
// prUnsupported: the first byte is not 10. Raises nothing.
TPictureResult LoadPCX(const std::string& fileName, std::unique_ptr<TUniDIB>& raster);

}  // namespace tarvex
