#pragma once

#include <cstdint>

namespace tarvex {

// What a picture reader answers. The readers raise nothing: every outcome is one of these. An
// unscoped one-byte enum, since the codes are also what `tarvex decode` exits with (but for
// prCannotOpen, which would read as its usage error).
enum TPictureResult : std::uint8_t {
  prDecoded = 0,      // the raster is set
  prMalformed = 1,    // the file describes no picture that can be read; no raster
  prCannotOpen = 2,   // the file cannot be opened; no raster
  prReadError = 3,    // the file ended or could not be read first; the raster as far as decoded
  prUnsupported = 5,  // not a picture of this format, or a variant that is not read; no raster
};

// A short lower-case text for the result, to follow a file name and a colon.
const char* PictureResultText(TPictureResult result);

}  // namespace tarvex
