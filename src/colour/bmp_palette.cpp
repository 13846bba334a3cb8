/*
 * Extracts the colour table of a palettised Windows bitmap from the file's bytes in memory. The
 * header fields are checked first and the table's extent is then compared with the file's size, so
 * nothing is copied until the whole range is known to exist. The result keeps the stored bytes
 * beside the RGB colours decoded from them.
 */
#include "colour/bmp_palette.h"

namespace tarvex {

namespace {

// Little-endian, with no bounds check: the caller must ensure that at + 3 lies inside `bytes`.
std::uint32_t U32At(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t U16At(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

constexpr std::size_t FileHeaderBytes = 14;
constexpr std::size_t InfoHeaderBytes = 40;

}  // namespace

std::optional<TBmpPalette> BmpPaletteOf(std::span<const std::uint8_t> file) {
  // Covers the fixed-offset reads below, the furthest of which ends at byte 49.
  if (file.size() < FileHeaderBytes + InfoHeaderBytes) return std::nullopt;
  if (file[0] != 'B' || file[1] != 'M') return std::nullopt;
  const std::uint32_t headerBytes = U32At(file, FileHeaderBytes);
  if (headerBytes < InfoHeaderBytes) return std::nullopt;
  const std::uint16_t bits = U16At(file, FileHeaderBytes + 14);
  if (bits != 1 && bits != 4 && bits != 8) return std::nullopt;
  const std::uint32_t addressable = 1u << bits;
  const std::uint32_t used = U32At(file, FileHeaderBytes + 32);
  if (used > addressable) return std::nullopt;
  // Zero stands for the full table: 4 bits per pixel give 16 colours, which after a 40-byte header
  // occupy bytes 54 to 117.
  const std::uint32_t count = used == 0 ? addressable : used;
  // Both terms are far below 2^40, so the sum cannot overflow; the file's size bounds it.
  const std::uint64_t start = FileHeaderBytes + std::uint64_t{headerBytes};
  const std::uint64_t end = start + std::uint64_t{count} * BmpPaletteEntryBytes;
  if (end > file.size()) return std::nullopt;

  TBmpPalette palette;
  palette.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(start),
                       file.begin() + static_cast<std::ptrdiff_t>(end));
  palette.colours.reserve(count);
  for (std::size_t i = 0; i < palette.bytes.size(); i += BmpPaletteEntryBytes) {
    palette.colours.push_back({palette.bytes[i + 2], palette.bytes[i + 1], palette.bytes[i]});
  }
  return palette;
}

}  // namespace tarvex
