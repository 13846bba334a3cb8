/*
 * Lays out a 256-entry palette with the system's static colours at both ends and the caller's
 * chosen colours between them.
 */
#include "colour/optimized_palette.h"

#include <algorithm>

namespace tarvex {

// The array is contiguous although the palette entries are not: elements 10 to 19 belong to
// entries 246 to 255, as the numbers beside them show.
const std::array<TRgb, 20> SystemStaticColors = {{
    {0x00, 0x00, 0x00},  // 0
    {0x80, 0x00, 0x00},  // 1
    {0x00, 0x80, 0x00},  // 2
    {0x80, 0x80, 0x00},  // 3
    {0x00, 0x00, 0x80},  // 4
    {0x80, 0x00, 0x80},  // 5
    {0x00, 0x80, 0x80},  // 6
    {0xC0, 0xC0, 0xC0},  // 7
    {0xC0, 0xDC, 0xC0},  // 8, money green
    {0xA6, 0xCA, 0xF0},  // 9, sky blue
    {0xFF, 0xFB, 0xF0},  // 246, cream
    {0xA0, 0xA0, 0xA4},  // 247, medium grey
    {0x80, 0x80, 0x80},  // 248
    {0xFF, 0x00, 0x00},  // 249
    {0x00, 0xFF, 0x00},  // 250
    {0xFF, 0xFF, 0x00},  // 251
    {0x00, 0x00, 0xFF},  // 252
    {0xFF, 0x00, 0xFF},  // 253
    {0x00, 0xFF, 0xFF},  // 254
    {0xFF, 0xFF, 0xFF},  // 255
}};

TPalette OptimizedPalette(std::span<const TRgb> chosen) {
  TPalette palette{};
  std::copy_n(SystemStaticColors.begin(), 10, palette.begin());
  std::copy_n(SystemStaticColors.begin() + 10, 10, palette.begin() + 246);
  // Without this limit a longer list would run over the static colours from entry 246 on; of 300
  // colours the first 236 are kept.
  const std::size_t count = std::min(chosen.size(), MaxChosenColors);
  std::copy_n(chosen.begin(), count, palette.begin() + FirstChosenEntry);
  return palette;
}

}  // namespace tarvex
