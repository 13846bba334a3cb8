#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "imaging/palettes.h"
#include "imaging/raster_memory.h"

namespace tarvex {

// The raster the picture readers fill: packed rows of 1, 4, 8, 16, 24 or 32 bits per pixel, each
// row padded to a multiple of 4 bytes, row 0 the bottom line of the picture, and a palette of
// 2^BitCount colours for rasters requested with 8 bits or fewer.
//
// SetPosition, PutNext and writes at WritePos do no range checks: the readers keep every write
// inside the pixel memory.
class TUniDIB {
 public:
  // Rasters whose pixel memory would pass this many bytes are refused: it is the largest a
  // desktop viewer can hold together with the picture it draws from it (a 24-bit raster of
  // 8192 x 8192, an 8-bit one of 16384 x 16384).
#ifndef TARVEX_FUZZ_BUILD
  static constexpr std::int64_t MaxPixelBytes = std::int64_t{1} << 28;
#else
  // Fuzzed headers ask for the largest raster they can; a smaller bound keeps each input quick.
  static constexpr std::int64_t MaxPixelBytes = std::int64_t{1} << 24;
#endif

  // The bit count a request rounds up to: 1, 4, 8, 16, 24 or 32.
  static int RoundBitCount(std::uint8_t requested);
  // RowBytes for a width (taken as 1 when below 1) and a bit count, without overflow.
  static std::int64_t RowBytesFor(std::int64_t width, int bitCount);
  // Whether the raster (width, height, requested) stays within MaxPixelBytes.
  static bool Fits(std::int64_t width, std::int64_t height, std::uint8_t requested);

  // Width and height below 1 are taken as 1. Throws std::length_error when the raster would not
  // fit MaxPixelBytes and std::bad_alloc when its memory cannot be had.
  TUniDIB(std::int64_t width, std::int64_t height, std::uint8_t requestedBitCount);
  // The same in `memory`'s block when it is free (null: memory of its own); the raster holds
  // the block until it goes.
  TUniDIB(std::int64_t width, std::int64_t height, std::uint8_t requestedBitCount,
          std::shared_ptr<TRasterMemory> memory);
  TUniDIB(const TUniDIB&) = delete;
  TUniDIB& operator=(const TUniDIB&) = delete;

  std::int32_t Width() const {
    return width_;
  }
  std::int32_t Height() const {
    return height_;
  }
  int BitCount() const {
    return bitCount_;
  }
  std::int32_t RowBytes() const {
    return rowBytes_;
  }
  int NumColors() const {
    return numColors_;
  }
  bool HasPalette() const {
    return numColors_ > 0;
  }

  std::span<const TRgb> Palette() const {
    return {palette_.get(), std::size_t(numColors_)};
  }
  const TRgb& PaletteEntry(int index) const {
    return palette_[index];
  }
  // Entries 0 to NumColors - 1 take the table's first colours; ignored without a palette.
  void SetPalette(const TPalette& table);

  // Row y of the pixel memory (0 is the bottom line of the picture).
  std::uint8_t* Row(std::int32_t y) {
    return pixels_.get() + std::size_t(y) * rowBytes_;
  }
  const std::uint8_t* Row(std::int32_t y) const {
    return pixels_.get() + std::size_t(y) * rowBytes_;
  }
  std::uint8_t* Pixels() {
    return pixels_.get();
  }
  const std::uint8_t* Pixels() const {
    return pixels_.get();
  }
  std::size_t PixelBytes() const {
    return std::size_t(height_) * rowBytes_;
  }

  // The write position: the pixel column, and WritePos, the byte at which bulk writes go
  // (for 1 and 4 bits per pixel the start of the row).
  void SetPosition(std::int32_t x, std::int32_t y) {
    currentX_ = x;
    writePos_ = Row(y) + std::size_t(x) * (bitCount_ / 8);
    rowStart_ = Row(y);
  }
  std::uint8_t* WritePos() const {
    return writePos_;
  }
  // Writes one pixel at the write position and moves past it.
  void PutNext(std::uint32_t value);

 private:
  // Zero-filled pixel memory: the block of a kept TRasterMemory where one is given and free,
  // else large blocks straight from the system (in huge pages where it offers them) and small
  // ones from the heap.
  class TPixelMemory {
   public:
    TPixelMemory(std::size_t bytes, std::shared_ptr<TRasterMemory> kept);
    TPixelMemory(const TPixelMemory&) = delete;
    TPixelMemory& operator=(const TPixelMemory&) = delete;
    ~TPixelMemory();
    std::uint8_t* get() const { return data_; }

   private:
    std::uint8_t* data_ = nullptr;
    std::size_t mappedBytes_ = 0;
    std::shared_ptr<TRasterMemory> kept_;  // set while the block is borrowed from it
  };

  std::int32_t width_;
  std::int32_t height_;
  int bitCount_;
  std::int32_t rowBytes_;
  int numColors_;
  TPixelMemory pixels_;
  std::unique_ptr<TRgb[]> palette_;
  std::int32_t currentX_ = 0;
  std::uint8_t* writePos_;
  std::uint8_t* rowStart_;
};

}  // namespace tarvex
