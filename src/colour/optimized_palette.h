#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/palettes.h"

namespace tarvex {

// The colours the quantizer may choose: entries 10 to 245, between the static colours.
inline constexpr std::size_t FirstChosenEntry = 10;
inline constexpr std::size_t MaxChosenColors = 236;

// The 20 static colours of the usual system palette: entries 0-9 and 246-255.
extern const std::array<TRgb, 20> SystemStaticColors;

// Entries 0-9 and 246-255 the static colours, entries from 10 the chosen colours (at most 236);
// entries the chosen colours leave free are black, the colour of entry 0, so that the nearest
// colour search never prefers one of them to a static entry.
TPalette OptimizedPalette(std::span<const TRgb> chosen);

// An 8-bit picture: a palette index per pixel, rows from top to bottom, `width` bytes each.
struct TIndexedPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  TPalette palette{};
  std::vector<std::uint8_t> pixels;
};

}  // namespace tarvex
