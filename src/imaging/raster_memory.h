#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvex {

// Pixel memory kept from one raster to the next, for a viewer that shows one picture at a time:
// the pages stay mapped and in use between pictures, so a new picture neither asks the system
// for fresh pages nor waits while it clears them. The block grows when a larger raster comes and
// is given back only when this object goes.
//
// One raster holds the block at a time. While it does, Lend answers null and the next raster
// takes memory of its own, so a picture that is still drawn from its raster is never written
// over.
class TRasterMemory {
 public:
  TRasterMemory() = default;
  TRasterMemory(const TRasterMemory&) = delete;
  TRasterMemory& operator=(const TRasterMemory&) = delete;
  ~TRasterMemory();

  // `bytes` zero bytes at the start of the block, grown first when it is smaller; null while a
  // raster holds the block or when the system has no memory for the growth (the block is then
  // as before).
  std::uint8_t* Lend(std::size_t bytes);
  // The holder is done with the block.
  void GiveBack() { lent_ = false; }

  bool Lent() const { return lent_; }
  std::size_t Capacity() const { return capacity_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t capacity_ = 0;
  // The bytes from the start that an earlier holder may have written; the rest are still 0.
  std::size_t written_ = 0;
  bool lent_ = false;
};

}  // namespace tarvex
