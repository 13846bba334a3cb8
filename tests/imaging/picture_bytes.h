#pragma once

// Small picture files built byte by byte for the reader tests.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/uni_dib.h"
#include "support/le_bytes.h"

namespace tarvex::testing {

using TBytes = std::vector<std::uint8_t>;

struct TBmpHeader {
  std::uint32_t headerSize = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;
  unsigned planes = 1;
  unsigned bitCount = 8;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  std::uint32_t dataOffset = 0;  // 0: right after the header and a colour table of `paletteBytes`
  std::uint32_t paletteBytes = 0;
};

// The file header and information header of a "BM" file (header sizes 12, 40, 64 and any other
// size padded with zeros).
inline TBytes BmHeader(const TBmpHeader& h) {
  TLittleEndianWriter w;
  const std::uint32_t offset =
      h.dataOffset != 0 ? h.dataOffset : 14 + h.headerSize + h.paletteBytes;
  w.Add({'B', 'M'}).U32(0).U32(0).U32(offset).U32(h.headerSize);
  if (h.headerSize == 12) {
    w.U16(std::uint32_t(h.width)).U16(std::uint32_t(h.height)).U16(h.planes).U16(h.bitCount);
  } else {
    w.U32(std::uint32_t(h.width)).U32(std::uint32_t(h.height)).U16(h.planes).U16(h.bitCount);
    w.U32(h.compression).U32(0).U32(0).U32(0).U32(h.coloursUsed).U32(0);
    if (h.headerSize > 40) w.Fill(h.headerSize - 40);
  }
  return w.bytes;
}

struct TPcxHeader {
  unsigned manufacturer = 10;
  unsigned version = 5;
  unsigned encoding = 1;
  unsigned bpp = 8;
  unsigned xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  TBytes colourMap = {};  // up to 48 bytes at offset 16
  unsigned planes = 1;
  unsigned bytesPerLine = 2;
};

inline TBytes PcxHeader(const TPcxHeader& h) {
  TLittleEndianWriter w;
  w.U8(h.manufacturer).U8(h.version).U8(h.encoding).U8(h.bpp);
  w.U16(h.xMin).U16(h.yMin).U16(h.xMax).U16(h.yMax).U16(72).U16(72);
  TBytes map = h.colourMap;
  map.resize(48);
  w.Add(map).U8(0).U8(h.planes).U16(h.bytesPerLine);
  w.Fill(128 - w.bytes.size());
  return w.bytes;
}

// A row of a reader's table of cases: a file, the reader's result and, for a raster read, its
// size and its first rows.
struct TReaderCase {
  const char* name;
  TBytes file;
  std::uint8_t result;
  std::int32_t width = 0, height = 0;
  int bitCount = 0;
  std::vector<TBytes> rows = {};  // the first bytes of raster rows 0, 1, ... (0 is the bottom)
};

inline void PrintTo(const TReaderCase& c, std::ostream* os) {
  *os << '"' << c.name << "\", " << c.file.size() << " bytes: result " << int(c.result);
  if (c.width != 0) *os << ", " << c.width << "x" << c.height << " at " << c.bitCount << " bits";
}

// The first `n` bytes of a file: one cut short.
inline TBytes Prefix(const TBytes& bytes, std::size_t n) {
  return TBytes(bytes.begin(), bytes.begin() + long(n));
}

// The first `n` bytes of raster row y.
inline TBytes RowStart(const TUniDIB& raster, int y, std::size_t n) {
  return TBytes(raster.Row(y), raster.Row(y) + n);
}

}  // namespace tarvex::testing
