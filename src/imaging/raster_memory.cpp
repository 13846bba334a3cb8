/*
 * Lends one zeroed block of pages to a raster at a time, growing it when needed and clearing only
 * what earlier holders may have written.
 */
#include "imaging/raster_memory.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace tarvex {

namespace {

// Blocks grow in whole huge pages, so that a slightly larger picture reuses the block.
constexpr std::size_t GrowthStep = std::size_t{1} << 21;

}  // namespace

TRasterMemory::~TRasterMemory() {
  if (data_ != nullptr) platform::UnmapPages(data_, capacity_);
}

std::uint8_t* TRasterMemory::Lend(std::size_t bytes) {
  if (lent_) return nullptr;
  if (bytes > capacity_) {
    if (bytes > SIZE_MAX - GrowthStep) return nullptr;
    // Rounds up to a multiple of the step: 3 MiB becomes 4 MiB.
    const std::size_t grown = (bytes + GrowthStep - 1) / GrowthStep * GrowthStep;
    void* block = platform::MapZeroedPages(grown);
    if (block == nullptr) return nullptr;
    // Released only after the new mapping succeeded, so a failure leaves the old block usable.
    if (data_ != nullptr) platform::UnmapPages(data_, capacity_);
    data_ = static_cast<std::uint8_t*>(block);
    capacity_ = grown;
    written_ = 0;
  }
  std::memset(data_, 0, std::min(written_, bytes));
  written_ = std::max(written_, bytes);
  lent_ = true;
  return data_;
}

}  // namespace tarvex
