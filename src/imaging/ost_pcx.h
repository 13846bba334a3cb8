#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "imaging/picture_result.h"
#include "imaging/uni_dib.h"

namespace tarvex {

// Decodes a ZSoft PCX picture into a new raster. A raster held on entry is released first.
// prUnsupported: the first byte is not 10. Raises nothing.
TPictureResult LoadPCX(const std::string& fileName, std::unique_ptr<TUniDIB>& raster);

// How many of a PCX file's first bytes CheckPCXHeader looks at.
inline constexpr std::size_t PCXHeaderBytes = 128;

// What LoadPCX answers from the header alone, given the file's first bytes (up to
// PCXHeaderBytes) and its size: prDecoded when the header describes a raster that can be read,
// whatever the scan lines after it hold.
TPictureResult CheckPCXHeader(std::span<const std::uint8_t> head, std::int64_t fileSize);

}  // namespace tarvex
