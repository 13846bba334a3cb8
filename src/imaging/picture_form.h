#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "imaging/picture_formats.h"

namespace tarvex {

// How a picture file stores its pixels.
enum class TPictureCompression {
  None,
  Rle,        // PCX run-length encoding
  Rle8,       // BMP RLE8
  Rle4,       // BMP RLE4
  BitFields,  // BMP pixels of 16 or 32 bits by colour masks, not compressed
};

// The form of a picture as its file gives it: the bits of one pixel (all planes together), the
// colours of the palette it carries or takes (0 for a picture without one) and the compression.
struct TPictureForm {
  int bitsPerPixel = 0;
  int paletteColours = 0;
  TPictureCompression compression = TPictureCompression::None;
};

// The form that the header among a file's first bytes tells (up to the format's headerBytes);
// nothing when they hold no header of that format. Reads nothing past `head`.
std::optional<TPictureForm> PictureFormOf(TPictureKind kind, std::span<const std::uint8_t> head);

}  // namespace tarvex
