#pragma once

#include <array>
#include <cstdint>

namespace tarvex {

// One entry of a 256-entry colour table; the fourth byte is not used.
struct TRgbQuad {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t unused = 0;

  friend bool operator==(const TRgbQuad&, const TRgbQuad&) = default;
};

using TColorTable = std::array<TRgbQuad, 256>;

// The built-in palettes for pictures that carry none, as 256-entry tables: entries past the
// palette's own size are black.
const TColorTable& MonoPalette();        // 2 entries
const TColorTable& Ega16Palette();       // 16 entries
const TColorTable& Default256Palette();  // 256 entries

}  // namespace tarvex
