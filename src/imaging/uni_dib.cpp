/*
 * Lays out a raster's pixels and palette, obtains its memory and writes pixels into it one after
 * another. The constructor rounds the requested depth up to a supported one, refuses sizes that do
 * not fit, and takes zeroed memory from a lent block, from mapped pages or from the heap.
 * TPixelMemory remembers which source it used, so that its destructor gives the memory back the
 * same way.
 */
#include "imaging/uni_dib.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "platform/platform.h"

namespace tarvex {

// 5 becomes 8, 25 becomes 32, and 0 becomes 1.
int TUniDIB::RoundBitCount(std::uint8_t requested) {
  for (int bits : {1, 4, 8, 16, 24}) {
    if (requested <= bits) return bits;
  }
  return 32;
}

// Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits and take 12 bytes.
std::int64_t TUniDIB::RowBytesFor(std::int64_t width, int bitCount) {
  return (std::max<std::int64_t>(width, 1) * bitCount + 31) / 32 * 4;
}

bool TUniDIB::Fits(std::int64_t width, std::int64_t height, std::uint8_t requested) {
  // A row of one bit per pixel already passes the bound above this width; below it neither
  // product can overflow.
  if (width > MaxPixelBytes * 8) return false;
  const std::int64_t rowBytes = RowBytesFor(width, RoundBitCount(requested));
  // Dividing the bound avoids a product that could overflow; rowBytes is at least 4, so the
  // divisor is not 0.
  return rowBytes <= MaxPixelBytes && std::max<std::int64_t>(height, 1) <= MaxPixelBytes / rowBytes;
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define TARVEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVEX_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef TARVEX_ADDRESS_SANITIZER
// Below this the heap's calloc is as quick and wastes no partial huge page.
constexpr std::size_t MappedPixelBytes = std::size_t{1} << 21;
#else
// Under AddressSanitizer every raster comes from the heap, where a write past its end is caught.
constexpr std::size_t MappedPixelBytes = SIZE_MAX;
#endif

// Raises the height to at least 1, as the constructor does, so even an empty picture has one row.
std::int64_t CheckedPixelBytes(std::int64_t width, std::int64_t height, std::uint8_t requested) {
  if (!TUniDIB::Fits(width, height, requested)) throw std::length_error("raster too large");
  return TUniDIB::RowBytesFor(width, TUniDIB::RoundBitCount(requested)) *
         std::max<std::int64_t>(height, 1);
}

}  // namespace

TUniDIB::TPixelMemory::TPixelMemory(std::size_t bytes, std::shared_ptr<TRasterMemory> kept) {
  if (kept) {
    data_ = kept->Lend(bytes);
    if (data_ != nullptr) {
      // Sharing ownership keeps the lent block alive as long as this raster. When Lend answers
      // null, kept_ stays empty and the raster gets memory of its own below.
      kept_ = std::move(kept);
      return;
    }
  }
  if (bytes >= MappedPixelBytes) {
    void* block = platform::MapZeroedPages(bytes);
    if (block == nullptr) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(block);
    mappedBytes_ = bytes;
    return;
  }
  data_ = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
  if (data_ == nullptr) throw std::bad_alloc();
}

// The tests mirror the constructor: a lent block is handed back but not unmapped, and mappedBytes_
// is nonzero only for pages mapped here.
TUniDIB::TPixelMemory::~TPixelMemory() {
  if (kept_) {
    kept_->GiveBack();
  } else if (mappedBytes_ != 0) {
    platform::UnmapPages(data_, mappedBytes_);
  } else {
    std::free(data_);
  }
}

TUniDIB::TUniDIB(std::int64_t width, std::int64_t height, std::uint8_t requestedBitCount)
    : TUniDIB(width, height, requestedBitCount, nullptr) {}

// The size check receives the 64-bit arguments, not the members narrowed to 32 bits. The number of
// colours follows the rounded depth: a request for 2 bits gives 4 bits and 16 colours.
TUniDIB::TUniDIB(std::int64_t width, std::int64_t height, std::uint8_t requestedBitCount,
                 std::shared_ptr<TRasterMemory> memory)
    : width_(static_cast<std::int32_t>(std::max<std::int64_t>(width, 1))),
      height_(static_cast<std::int32_t>(std::max<std::int64_t>(height, 1))),
      bitCount_(RoundBitCount(requestedBitCount)),
      rowBytes_(static_cast<std::int32_t>(RowBytesFor(width_, bitCount_))),
      numColors_(requestedBitCount <= 8 ? 1 << bitCount_ : 0),
      pixels_(std::size_t(CheckedPixelBytes(width, height, requestedBitCount)), std::move(memory)) {
  palette_ = std::make_unique<TRgb[]>(std::max(numColors_, 1));
  writePos_ = rowStart_ = pixels_.get();
}

// Copies just the colours that the depth can address; without a palette the loop does nothing.
void TUniDIB::SetPalette(const TPalette& table) {
  for (int i = 0; i < numColors_; ++i) {
    palette_[i] = {table[i].red, table[i].green, table[i].blue};
  }
}

// Pixels of 1 and 4 bits are placed by currentX_ from the row's start, wider ones by writePos_.
// Neither is compared with the row's end, so the caller must count the pixels.
void TUniDIB::PutNext(std::uint32_t value) {
  switch (bitCount_) {
    case 1: {
      std::uint8_t& byte = rowStart_[currentX_ / 8];
      const std::uint8_t bit = std::uint8_t(0x80 >> (currentX_ % 8));
      byte = value != 0 ? byte | bit : byte & ~bit;
      ++currentX_;
      break;
    }
    case 4: {
      std::uint8_t& byte = rowStart_[currentX_ / 2];
      // An even x fills the high half and keeps the low one: writing 5 at x = 1 turns 0xA0 into
      // 0xA5.
      byte = currentX_ % 2 == 0 ? std::uint8_t((byte & 0x0F) | (value << 4))
                                : std::uint8_t((byte & 0xF0) | (value & 0x0F));
      ++currentX_;
      break;
    }
    default:
      // Lowest byte first: 0x112233 at 24 bits is stored as 33 22 11, so blue must be in the low
      // byte.
      for (int i = 0; i < bitCount_ / 8; ++i) *writePos_++ = std::uint8_t(value >> (8 * i));
      break;
  }
}

}  // namespace tarvex
