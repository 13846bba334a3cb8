#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvex {

// A colour of 8 bits per channel: a palette entry, a pixel of a picture being reduced.
struct TRgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const TRgb&, const TRgb&) = default;
};

// A full 256-entry palette: what a raster with a palette takes its colours from and what an
// 8-bit BMP carries.
inline constexpr std::size_t PaletteSize = 256;
using TPalette = std::array<TRgb, PaletteSize>;

// The built-in palettes for pictures that carry none, as full palettes: entries past the
// palette's own size are black.
const TPalette& MonoPalette();        // 2 entries
const TPalette& Ega16Palette();       // 16 entries
const TPalette& Default256Palette();  // 256 entries

}  // namespace tarvex
