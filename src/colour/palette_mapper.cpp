#include "colour/palette_mapper.h"

#include <algorithm>
#include <limits>

namespace tarvex {

namespace {

constexpr std::uint32_t CachedMark = 1u << 24;

std::int32_t Squared(std::int32_t v) {
  return v * v;
}

// Squared distance from v to the nearest and to the farthest point of [low, high], without
// branches, so that the loops over the palette become vector code.
std::int32_t NearGap(std::int32_t v, std::int32_t low, std::int32_t high) {
  return Squared(std::max(std::max(low - v, v - high), 0));
}
std::int32_t FarGap(std::int32_t v, std::int32_t low, std::int32_t high) {
  return Squared(std::max(v - low, high - v));
}

}  // namespace

TPaletteMapper::TPaletteMapper(const TPalette& palette)
    : cellStart_(std::size_t{1} << (3 * CellBits), -1),
      cellEnd_(std::size_t{1} << (3 * CellBits), -1),
      cacheColor_(CacheSize, 0),
      cacheIndex_(CacheSize, 0) {
  for (std::size_t i = 0; i < PaletteSize; ++i) {
    red_[i] = palette[i].red;
    green_[i] = palette[i].green;
    blue_[i] = palette[i].blue;
    for (std::size_t k = 0; k < i && !repeated_[i]; ++k) repeated_[i] = palette[k] == palette[i];
  }
}

std::int32_t TPaletteMapper::BuildCell(std::uint32_t cell) {
  constexpr std::int32_t Side = 1 << (8 - CellBits);
  const std::int32_t r0 = static_cast<std::int32_t>(cell >> (2 * CellBits)) * Side;
  const std::int32_t g0 =
      static_cast<std::int32_t>((cell >> CellBits) & ((1u << CellBits) - 1)) * Side;
  const std::int32_t b0 = static_cast<std::int32_t>(cell & ((1u << CellBits) - 1)) * Side;
  const std::int32_t r1 = r0 + Side - 1;
  const std::int32_t g1 = g0 + Side - 1;
  const std::int32_t b1 = b0 + Side - 1;
  std::array<std::int32_t, PaletteSize> nearest{};
  std::int32_t bound = std::numeric_limits<std::int32_t>::max();
  for (std::size_t i = 0; i < PaletteSize; ++i) {
    nearest[i] = NearGap(red_[i], r0, r1) + NearGap(green_[i], g0, g1) + NearGap(blue_[i], b0, b1);
  }
  for (std::size_t i = 0; i < PaletteSize; ++i) {
    const std::int32_t farthest =
        FarGap(red_[i], r0, r1) + FarGap(green_[i], g0, g1) + FarGap(blue_[i], b0, b1);
    bound = std::min(bound, farthest);
  }
  // An entry that is nearest to some colour of the cube is no farther from it than the bound,
  // so no entry left out can be nearest, nor tie with the nearest.
  const auto start = static_cast<std::int32_t>(candidates_.size());
  for (std::size_t i = 0; i < PaletteSize; ++i) {
    if (!repeated_[i] && nearest[i] <= bound) candidates_.push_back(static_cast<std::uint8_t>(i));
  }
  // Nearest to the cube first; among equal gaps the lower index first.
  const auto first = candidates_.begin() + start;
  std::sort(first, candidates_.end(), [&nearest](std::uint8_t a, std::uint8_t b) {
    return nearest[a] != nearest[b] ? nearest[a] < nearest[b] : a < b;
  });
  for (auto it = first; it != candidates_.end(); ++it) candidateGaps_.push_back(nearest[*it]);
  cellStart_[cell] = start;
  cellEnd_[cell] = static_cast<std::int32_t>(candidates_.size());
  return start;
}

std::uint8_t TPaletteMapper::Search(std::uint32_t rgb) {
  const std::int32_t r = static_cast<std::int32_t>((rgb >> 16) & 0xFF);
  const std::int32_t g = static_cast<std::int32_t>((rgb >> 8) & 0xFF);
  const std::int32_t b = static_cast<std::int32_t>(rgb & 0xFF);
  const std::uint32_t cell = (static_cast<std::uint32_t>(r >> (8 - CellBits)) << (2 * CellBits)) |
                             (static_cast<std::uint32_t>(g >> (8 - CellBits)) << CellBits) |
                             static_cast<std::uint32_t>(b >> (8 - CellBits));
  std::int32_t start = cellStart_[cell];
  if (start < 0) start = BuildCell(cell);
  const std::int32_t end = cellEnd_[cell];
  std::uint8_t best = 0;
  std::int32_t bestDistance = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t k = start; k < end; ++k) {
    // No entry from here on comes nearer than its gap to the cube, nor ties from a gap beyond.
    if (candidateGaps_[static_cast<std::size_t>(k)] > bestDistance) break;
    const std::uint8_t i = candidates_[static_cast<std::size_t>(k)];
    const std::int32_t d = Squared(red_[i] - r) + Squared(green_[i] - g) + Squared(blue_[i] - b);
    if (d < bestDistance || (d == bestDistance && i < best)) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

std::uint8_t TPaletteMapper::NearestIndex(std::uint32_t rgb) {
  rgb &= 0xFFFFFF;
  const std::size_t slot = ((rgb * 0x9E3779B1u) >> 18) & (CacheSize - 1);
  if (cacheColor_[slot] == (rgb | CachedMark)) return cacheIndex_[slot];
  const std::uint8_t index = Search(rgb);
  cacheColor_[slot] = rgb | CachedMark;
  cacheIndex_[slot] = index;
  return index;
}

void TPaletteMapper::MapPixels(std::span<const std::uint32_t> pixels, std::uint8_t* indices) {
  std::uint32_t previous = 0;
  std::uint8_t previousIndex = 0;
  bool havePrevious = false;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t rgb = pixels[i] & 0xFFFFFF;
    if (!havePrevious || rgb != previous) {
      previous = rgb;
      previousIndex = NearestIndex(rgb);
      havePrevious = true;
    }
    indices[i] = previousIndex;
  }
}

}  // namespace tarvex
