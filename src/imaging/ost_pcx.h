#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "imaging/picture_result.h"
#include "imaging/raster_memory.h"
#include "imaging/uni_dib.h"
#include "support/file_copy.h"

namespace tarvex {

// Decodes a ZSoft PCX picture into a new raster. A raster held on entry is released first.
// prUnsupported: the first byte is not 10. Raises nothing.
TPictureResult LoadPCX(const std::string& fileName, std::unique_ptr<TUniDIB>& raster);

// The same for a picture whose bytes are a stretch of a file held open elsewhere (an archive's
// entry where it lies), read in place. The raster's pixels go into `memory`'s block when it is
// given and free.
TPictureResult LoadPCX(const TFileStretch& bytes, std::unique_ptr<TUniDIB>& raster,
                       const std::shared_ptr<TRasterMemory>& memory = nullptr);

// How many of a PCX file's first bytes CheckPCXHeader looks at.
inline constexpr std::size_t PCXHeaderBytes = 128;

// What LoadPCX answers from the header alone, given the file's first bytes (up to
// PCXHeaderBytes) and its size: prDecoded when the header describes a raster that can be read,
// whatever the scan lines after it hold.
TPictureResult CheckPCXHeader(std::span<const std::uint8_t> head, std::int64_t fileSize);

}  // namespace tarvex
