#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "colour/optimized_palette.h"

namespace tarvex {

inline constexpr std::uint32_t Bmp8PixelOffset = 14 + 40 + 4 * 256;

// Bytes in one stored row of an 8-bit BMP: the width, padded to a multiple of 4.
std::uint64_t Bmp8RowBytes(std::int32_t width);

// The file an 8-bit BMP of this size and this many palette colours takes, or 0 when it cannot be
// written: a width or height that is not positive, or a file larger than an archive entry can be.
std::uint64_t Bmp8FileSize(std::int32_t width, std::int32_t height, std::size_t colours = 256);

// An uncompressed 8-bit BMP: the file header ("BM", file size, 0, 0, 1078), the 40-byte
// information header (bottom-up rows, 1 plane, 8 bits, no compression, the size of the rows, no
// resolution, 256 colours used, 0 important), 256 colours as blue, green, red, 0, then the rows
// from the bottom up, each padded with zero bytes to a multiple of 4 bytes. Throws
// std::length_error when Bmp8FileSize says it cannot be written, std::invalid_argument when the
// pixels do not match the size.
std::vector<std::uint8_t> EncodeBmp8(const TIndexedPicture& picture);

// The same BMP with a palette given as its stored bytes (blue, green, red, reserved; 1 to 256
// colours), written as they are; the colours-used field and the pixel offset follow their count.
// Throws as EncodeBmp8 does, and std::invalid_argument for palette bytes that are not 1 to 256
// whole colours.
std::vector<std::uint8_t> EncodeBmp8(std::int32_t width, std::int32_t height,
                                     std::span<const std::uint8_t> pixels,
                                     std::span<const std::uint8_t> paletteBytes);

}  // namespace tarvex
