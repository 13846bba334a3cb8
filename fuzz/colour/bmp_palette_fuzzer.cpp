// Any bytes as an entry's BMP: a palette read from them lies inside them, has 1 to 256 colours,
// and a picture mapped onto it indexes only its colours and is written with its bytes unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "colour/bmp_palette.h"
#include "colour/bmp_writer.h"
#include "colour/palette_remap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const auto palette = tarvex::BmpPaletteOf(file);
  if (!palette) return 0;
  const std::size_t count = palette->colours.size();
  if (count == 0 || count > 256 || palette->bytes.size() != 4 * count ||
      palette->bytes.size() > size) {
    std::abort();
  }
  // The file's own bytes as pixels, four a pixel, in rows of 7.
  std::vector<std::uint32_t> pixels;
  for (std::size_t i = 0; i + 4 <= size && pixels.size() < 7 * 64; i += 4) {
    pixels.push_back(data[i] | data[i + 1] << 8 | data[i + 2] << 16 |
                     static_cast<std::uint32_t>(data[i + 3]) << 24);
  }
  pixels.resize(pixels.size() / 7 * 7);
  if (pixels.empty()) return 0;
  for (const bool dither : {false, true}) {
    const tarvex::TRemappedPicture picture = tarvex::RemapToPalette(*palette, 7, pixels, dither);
    for (const std::uint8_t index : picture.pixels) {
      if (index >= count) std::abort();
    }
    const auto bmp =
        tarvex::EncodeBmp8(picture.width, picture.height, picture.pixels, picture.palette.bytes);
    const auto again = tarvex::BmpPaletteOf(bmp);
    if (!again || again->bytes != palette->bytes) std::abort();
  }
  return 0;
}
