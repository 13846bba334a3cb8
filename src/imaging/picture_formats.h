#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "imaging/picture_result.h"
#include "imaging/raster_memory.h"
#include "imaging/uni_dib.h"
#include "support/file_copy.h"

namespace tarvex {

// Decodes the picture file into a new raster, releasing a raster held on entry first.
using TPictureReader = TPictureResult (*)(const std::string& fileName,
                                          std::unique_ptr<TUniDIB>& raster);

// The same reader for bytes that lie in a stretch of an open file, into a kept block.
using TPictureStretchReader = TPictureResult (*)(const TFileStretch& bytes,
                                                 std::unique_ptr<TUniDIB>& raster,
                                                 const std::shared_ptr<TRasterMemory>& memory);

// What the reader answers from a file's first bytes and its size alone (see CheckBMPHeader).
using TPictureHeaderCheck = TPictureResult (*)(std::span<const std::uint8_t> head,
                                               std::int64_t fileSize);

enum class TPictureKind { Bmp, Pcx };

// One picture format the program reads: the extension its entries have (upper case, as stored
// in an archive), its reader (of a file, and of a stretch of one), and the check of its header,
// which looks at `headerBytes` bytes.
struct TPictureFormat {
  TPictureKind kind;
  std::string_view extension;
  TPictureReader read;
  TPictureStretchReader readStretch;
  TPictureHeaderCheck checkHeader;
  std::size_t headerBytes;
};

// Every format, one per kind, in the order of TPictureKind.
std::span<const TPictureFormat> PictureFormats();

const TPictureFormat& PictureFormatOf(TPictureKind kind);

// The format whose extension ends `fileName`, in any case; null when none does.
const TPictureFormat* PictureFormatForFileName(std::string_view fileName);

}  // namespace tarvex
