#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/platform.h"

namespace tarvex {

// Bytes to deflate: the first `size` bytes of an open file (read from any thread at once), or a
// stretch of memory.
struct TDeflateInput {
  const platform::TFile* file = nullptr;
  std::span<const std::uint8_t> memory;
  std::uint64_t size = 0;
};

// Takes the deflated bytes in their order; throws to stop the deflate.
using TDeflateOutput = std::function<void(std::span<const std::uint8_t> bytes)>;
// Told how many input bytes have been deflated and handed on; returns true to cancel.
using TDeflateReport = std::function<bool(std::uint64_t done)>;

// Input bytes per block. Each block is deflated on its own with the 32 KiB before it as its
// dictionary, so a block costs the stream only the few bytes that bring it to a byte boundary.
inline constexpr std::size_t DeflateBlockBytes = std::size_t{256} << 10;

struct TDeflated {
  bool cancelled = false;
  std::uint32_t crc = 0;  // CRC-32 of the input
  std::uint64_t deflatedBytes = 0;
};

// Deflates the input at the strongest level into one raw deflate stream (no zlib or gzip
// wrapper), its blocks on up to `threads` cores at once (0: every core), handed to `output` in
// order. The stream is the one a reader inflates in one go: every block but the last ends with
// an empty stored block, which puts the next on a byte boundary, and only the last is final. At
// most one block per thread and two more are held in memory at any time. Throws StreamError "Stream
// read error" when the file cannot be read, and whatever `output` throws.
TDeflated DeflateInBlocks(const TDeflateInput& input, const TDeflateOutput& output,
                          const TDeflateReport& report, unsigned threads = 0,
                          std::size_t blockBytes = DeflateBlockBytes);

}  // namespace tarvex
