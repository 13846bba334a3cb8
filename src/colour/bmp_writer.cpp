#include "colour/bmp_writer.h"

#include <algorithm>
#include <stdexcept>

#include "archive/war_dir_entry.h"
#include "support/le_bytes.h"

namespace tarvex {

std::uint64_t Bmp8RowBytes(std::int32_t width) {
  return width <= 0 ? 0 : (static_cast<std::uint64_t>(width) + 3) / 4 * 4;
}

std::uint64_t Bmp8FileSize(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  const std::uint64_t size =
      Bmp8PixelOffset + Bmp8RowBytes(width) * static_cast<std::uint64_t>(height);
  return size <= static_cast<std::uint64_t>(MaxArchiveBytes) ? size : 0;
}

std::vector<std::uint8_t> EncodeBmp8(const TIndexedPicture& picture) {
  const std::uint64_t fileSize = Bmp8FileSize(picture.width, picture.height);
  if (fileSize == 0) throw std::length_error("the picture cannot be stored as an 8-bit BMP");
  const auto width = static_cast<std::size_t>(picture.width);
  const auto height = static_cast<std::size_t>(picture.height);
  if (picture.pixels.size() != width * height) {
    throw std::invalid_argument("the pixels do not match the picture's size");
  }
  const auto rowBytes = static_cast<std::size_t>(Bmp8RowBytes(picture.width));

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(fileSize));
  out.push_back('B');
  out.push_back('M');
  PutU32(out, static_cast<std::uint32_t>(fileSize));
  PutU16(out, 0);
  PutU16(out, 0);
  PutU32(out, Bmp8PixelOffset);

  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(picture.width));
  PutU32(out, static_cast<std::uint32_t>(picture.height));
  PutU16(out, 1);
  PutU16(out, 8);
  PutU32(out, 0);
  PutU32(out, static_cast<std::uint32_t>(rowBytes * height));
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 256);
  PutU32(out, 0);

  for (const TRgb& color : picture.palette) {
    out.push_back(color.blue);
    out.push_back(color.green);
    out.push_back(color.red);
    out.push_back(0);
  }

  for (std::size_t y = height; y-- > 0;) {
    const auto row = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y * width);
    out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(width));
    out.resize(out.size() + (rowBytes - width), 0);
  }
  return out;
}

}  // namespace tarvex
