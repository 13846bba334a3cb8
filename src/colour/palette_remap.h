#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "colour/bmp_palette.h"
#include "colour/palette_mapper.h"

namespace tarvex {

// A picture whose pixels index a given palette, which it carries byte for byte as a BMP stores it.
struct TRemappedPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  TBmpPalette palette;
  std::vector<std::uint8_t> pixels;  // rows from top to bottom, `width` bytes each
};

// The mapper of a palette of 1 to 256 colours: a shorter palette is filled up with its first
// colour, which the lowest-index rule of the mapper always prefers, so that no index past the
// palette's end is ever chosen. Throws std::invalid_argument for an empty or longer palette.
TPaletteMapper MapperOfColours(std::span<const TRgb> colours);

// Whether every pixel (0xAARRGGBB, alpha ignored) has a colour of the palette exactly.
bool UsesOnlyPaletteColours(std::span<const TRgb> colours, std::span<const std::uint32_t> pixels);

// Every pixel (0xAARRGGBB, alpha ignored; `width` a row, rows from the top) mapped onto the
// palette: without `dither` each to the nearest colour (squared distance in RGB, the lowest index
// among equally near ones); with it by Floyd-Steinberg error diffusion, the rows taken in turn from
// left and from right, each pixel's colour with the error carried to it (in whole levels, the
// fractions dropped toward zero) clamped to 0-255 before its nearest colour is taken. A picture
// whose colours are all in the palette comes out exact either way. Throws std::invalid_argument
// when the pixels do not fill whole rows of `width` or the palette has no colour or more than 256.
TRemappedPicture RemapToPalette(const TBmpPalette& palette, std::int32_t width,
                                std::span<const std::uint32_t> pixels, bool dither);

}  // namespace tarvex
