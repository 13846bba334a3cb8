#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "imaging/palettes.h"

namespace tarvex {

// The palette of a BMP of 1, 4 or 8 bits per pixel as the file stores it: `bytes` holds blue,
// green, red and a reserved byte for each colour, in the file's order, and `colours` the same
// colours as RGB.
struct TBmpPalette {
  std::vector<TRgb> colours;
  std::vector<std::uint8_t> bytes;
};

// Four bytes per colour in a Windows BMP's palette.
inline constexpr std::size_t BmpPaletteEntryBytes = 4;

// The palette of a Windows bitmap ("BM", an information header of 40 bytes or more) of 1, 4 or 8
// bits per pixel: as many colours as its header's colours-used field says (0: 2, 16 or 256), read
// from right after the header. Nothing for any other file: a true-colour bitmap, an OS/2 1.x
// bitmap (three bytes a colour), a header or palette cut short by the end of the bytes, or a count
// of colours beyond what the bits per pixel can address.
std::optional<TBmpPalette> BmpPaletteOf(std::span<const std::uint8_t> file);

}  // namespace tarvex
