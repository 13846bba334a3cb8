#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "colour/optimized_palette.h"

namespace tarvex {

// Octree colour quantization. The pixels are gathered first; Colors() then sorts their colours
// along the octree (the bits of red, green and blue interleaved from the top), so that every node
// of the tree is a run of that order, and reduces the tree by folding, one node at a time, the
// subtree whose folding adds the least squared error per colour saved, until at most `maxColors`
// leaves are left. Two rounds then move each leaf's colour to the mean of the colours nearest to
// it, the mapping the picture will get. A picture with at most `maxColors` distinct colours keeps
// every one of them.
class TColorQuantizer {
 public:
  // `significantBits` (1 to 8) of each channel take part; the others are dropped first.
  explicit TColorQuantizer(std::size_t maxColors = MaxChosenColors, int significantBits = 8);

  // Room for this many pixels in all, so that adding them row by row does not move them.
  void ReservePixels(std::size_t count) { keys_.reserve(count); }

  // Pixels as 0xAARRGGBB (QImage::Format_RGB32 and ARGB32); alpha is ignored.
  void AddPixels(std::span<const std::uint32_t> pixels);

  // The representative colours in octree order: each the mean of the pixels of its leaf.
  // Consumes the pixels added so far.
  std::vector<TRgb> Colors();

 private:
  std::size_t maxColors_;
  std::uint32_t channelMask_;
  std::vector<std::uint32_t> keys_;
};

}  // namespace tarvex
