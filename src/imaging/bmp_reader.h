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

// Decodes a Windows or OS/2 bitmap ("BM" with a 12, 40 or 64-byte header; uncompressed,
// bit-field, RLE8 or RLE4 data) or a Windows 1.x bitmap into a new raster. A raster held on entry
// is released first. prUnsupported: not a bitmap of these kinds. Raises nothing.
TPictureResult LoadBMP(const std::string& fileName, std::unique_ptr<TUniDIB>& raster);

// The same for a picture whose bytes are a stretch of a file held open elsewhere (an archive's
// entry where it lies), read in place. The raster's pixels go into `memory`'s block when it is
// given and free.
TPictureResult LoadBMP(const TFileStretch& bytes, std::unique_ptr<TUniDIB>& raster,
                       const std::shared_ptr<TRasterMemory>& memory = nullptr);

// How many of a bitmap's first bytes CheckBMPHeader looks at.
inline constexpr std::size_t BMPHeaderBytes = 78;

// What LoadBMP answers from the header alone, given the file's first bytes (up to
// BMPHeaderBytes) and its size: prDecoded when the header describes a raster that can be read,
// whatever the pixel data after it holds.
TPictureResult CheckBMPHeader(std::span<const std::uint8_t> head, std::int64_t fileSize);

}  // namespace tarvex
