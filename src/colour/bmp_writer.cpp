/*
 * Builds an uncompressed 8-bit BMP in memory, from its size, its pixel indices and its palette.
 * Bmp8FileSize decides whether the picture can be stored, and the encoder relies on that answer
 * before it multiplies or reserves anything. The overload for an indexed picture converts its
 * palette to stored bytes and hands the rest to the general one.
 */
#include "colour/bmp_writer.h"

#include <algorithm>
#include <stdexcept>

#include "archive/war_dir_entry.h"
#include "support/le_bytes.h"

namespace tarvex {

std::uint64_t Bmp8RowBytes(std::int32_t width) {
  // Widening before adding 3 keeps the largest widths from overflowing; a width of 5 gives 8.
  return width <= 0 ? 0 : (static_cast<std::uint64_t>(width) + 3) / 4 * 4;
}

std::uint64_t Bmp8FileSize(std::int32_t width, std::int32_t height, std::size_t colours) {
  // More than 256 colours must be refused here, or the unsigned 256 - colours below would wrap.
  if (width <= 0 || height <= 0 || colours > 256) return 0;
  // Bmp8PixelOffset assumes 256 colours, so 4 bytes come off for each one absent: 5 by 2 pixels
  // with 16 colours take 1078 - 960 + 16 = 134 bytes.
  const std::uint64_t size = Bmp8PixelOffset - 4 * (256 - std::uint64_t{colours}) +
                             Bmp8RowBytes(width) * static_cast<std::uint64_t>(height);
  return size <= static_cast<std::uint64_t>(MaxArchiveBytes) ? size : 0;
}

std::vector<std::uint8_t> EncodeBmp8(std::int32_t width, std::int32_t height,
                                     std::span<const std::uint8_t> pixels,
                                     std::span<const std::uint8_t> paletteBytes) {
  if (paletteBytes.empty() || paletteBytes.size() % 4 != 0 || paletteBytes.size() > 4 * 256) {
    throw std::invalid_argument("a BMP palette holds 1 to 256 colours of 4 bytes");
  }
  const std::size_t colours = paletteBytes.size() / 4;
  const std::uint64_t fileSize = Bmp8FileSize(width, height, colours);
  if (fileSize == 0) throw std::length_error("the picture cannot be stored as an 8-bit BMP");
  const auto columns = static_cast<std::size_t>(width);
  const auto rows = static_cast<std::size_t>(height);
  if (pixels.size() != columns * rows) {
    throw std::invalid_argument("the pixels do not match the picture's size");
  }
  const auto rowBytes = static_cast<std::size_t>(Bmp8RowBytes(width));

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(fileSize));
  out.push_back('B');
  out.push_back('M');
  PutU32(out, static_cast<std::uint32_t>(fileSize));
  PutU16(out, 0);
  PutU16(out, 0);
  // Pixel offset: the rows start right after the palette, so a shorter palette moves them forward.
  PutU32(out, static_cast<std::uint32_t>(14 + 40 + paletteBytes.size()));

  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(width));
  // A positive height declares the rows bottom-up, which the loop at the end must match.
  PutU32(out, static_cast<std::uint32_t>(height));
  PutU16(out, 1);
  PutU16(out, 8);
  PutU32(out, 0);
  PutU32(out, static_cast<std::uint32_t>(rowBytes * rows));
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, static_cast<std::uint32_t>(colours));
  PutU32(out, 0);
  out.insert(out.end(), paletteBytes.begin(), paletteBytes.end());

  // The test precedes the decrement, so the unsigned y runs from rows - 1 down to 0 and stops
  // without wrapping into the body.
  for (std::size_t y = rows; y-- > 0;) {
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y * columns);
    out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(columns));
    // rowBytes is never less than columns; a width of 5 adds 3 zero bytes.
    out.resize(out.size() + (rowBytes - columns), 0);
  }
  return out;
}

std::vector<std::uint8_t> EncodeBmp8(const TIndexedPicture& picture) {
  std::vector<std::uint8_t> paletteBytes;
  paletteBytes.reserve(4 * PaletteSize);
  for (const TRgb& color : picture.palette) {
    paletteBytes.insert(paletteBytes.end(), {color.blue, color.green, color.red, 0});
  }
  return EncodeBmp8(picture.width, picture.height, picture.pixels, paletteBytes);
}

}  // namespace tarvex
