#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "colour/optimized_palette.h"

namespace tarvex {

// The nearest palette entry of a colour (squared distance in RGB; among equally near entries the
// lowest index), without a scan of all 256 entries per pixel: colour space is cut into cubes of
// 8 x 8 x 8, and each cube, when first met, keeps the few entries that can be nearest to any
// colour inside it, nearest to the cube first, so that a search ends at the first entry that is
// farther from the whole cube than the best found. A small cache in front remembers the colours
// met last.
class TPaletteMapper {
 public:
  explicit TPaletteMapper(const TPalette& palette);

  std::uint8_t NearestIndex(std::uint32_t rgb);

  // One index per pixel of 0xAARRGGBB pixels (alpha ignored).
  void MapPixels(std::span<const std::uint32_t> pixels, std::uint8_t* indices);

 private:
  static constexpr int CellBits = 5;
  static constexpr std::size_t CacheSize = std::size_t{1} << 14;

  std::uint8_t Search(std::uint32_t rgb);
  std::int32_t BuildCell(std::uint32_t cell);

  std::array<std::int32_t, 256> red_{};
  std::array<std::int32_t, 256> green_{};
  std::array<std::int32_t, 256> blue_{};
  // An entry whose colour an entry of a lower index has too: never the answer, never a candidate.
  std::array<bool, 256> repeated_{};
  // For each cube: the start of its entries in candidates_, or -1 before it was first met; its
  // entries end at cellEnd_.
  std::vector<std::int32_t> cellStart_;
  std::vector<std::int32_t> cellEnd_;
  std::vector<std::uint8_t> candidates_;
  // For each of candidates_: its squared distance from the nearest point of its cube.
  std::vector<std::int32_t> candidateGaps_;
  // Cached colours with bit 24 set; 0 marks a free slot.
  std::vector<std::uint32_t> cacheColor_;
  std::vector<std::uint8_t> cacheIndex_;
};

}  // namespace tarvex
