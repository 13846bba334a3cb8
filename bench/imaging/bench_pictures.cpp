/*
 * Makes square test pictures in memory and encodes them as BMP and PCX. GameArt yields one palette
 * index per pixel, top row first, and the encoders take that buffer with the same size; those for
 * 24 bits look each index up in ArtPalette, the others store the index and put palette colours in
 * the file. The line packers append to the output and keep no state between lines. Nothing is
 * random, so equal arguments give equal bytes.
 */
#include "bench_pictures.h"

#include <algorithm>

#include "support/le_bytes.h"

namespace tarvex::bench {

namespace {

// Mixes two coordinates by multiplying and shifting in wrapping 32-bit arithmetic, so neighbouring
// tiles or pixels get unrelated values that repeat on every run.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ h >> 12;
}

void BmpHeaders(TLittleEndianWriter& w, int size, unsigned bits, unsigned compression,
                unsigned colours, std::uint32_t dataBytes) {
  // Pixel data starts after both headers and the palette: 256 colours give 14 + 40 + 1024 = 1078,
  // and 0 colours give 54.
  const std::uint32_t offset = 14 + 40 + 4 * colours;
  w.U8('B');
  w.U8('M');
  w.U32(offset + dataBytes);
  w.U32(0);
  w.U32(offset);
  w.U32(40);
  w.U32(std::uint32_t(size));
  w.U32(std::uint32_t(size));
  w.U16(1);
  w.U16(bits);
  w.U32(compression);
  w.U32(dataBytes);
  w.U32(2835);
  w.U32(2835);
  w.U32(colours);
  w.U32(0);
  const TBytes palette = ArtPalette();
  for (unsigned i = 0; i < colours; ++i) {
    // BMP stores a palette entry as blue, green, red and a zero byte, while ArtPalette holds red
    // first.
    w.U8(palette[3 * i + 2]);
    w.U8(palette[3 * i + 1]);
    w.U8(palette[3 * i]);
    w.U8(0);
  }
}

// The length of the run of equal values starting at `from`, at most `limit`.
int RunLength(const std::uint8_t* line, int from, int end, int limit) {
  // Starts at 1 because the pixel at `from` counts itself; the packers rely on this to move
  // forward on each pass.
  int n = 1;
  while (from + n < end && n < limit && line[from + n] == line[from]) ++n;
  return n;
}

// Packs one line as BMP RLE8. For example, 5 5 5 7 8 becomes the run {3, 5}, then {1, 7} and {1,
// 8}, since the last two are too few for a literal stretch.
void Rle8Line(TBytes& out, const std::uint8_t* line, int width) {
  int x = 0;
  while (x < width) {
    int run = RunLength(line, x, width, 255);
    if (run >= 3) {
      out.insert(out.end(), {std::uint8_t(run), line[x]});
      x += run;
      continue;
    }
    // A stretch of pixels that do not repeat enough to pay for a run.
    int end = x;
    while (end < width && end - x < 255 && RunLength(line, end, width, 3) < 3) ++end;
    const int n = end - x;
    // After a zero byte, the counts 0, 1 and 2 mean end of line, end of bitmap and a position
    // change, so a literal stretch needs at least three pixels.
    if (n < 3) {
      for (int i = 0; i < n; ++i) out.insert(out.end(), {1, line[x + i]});
    } else {
      out.insert(out.end(), {0, std::uint8_t(n)});
      out.insert(out.end(), line + x, line + end);
      // Literal stretches must end on a 16-bit boundary.
      if (n & 1) out.push_back(0);
    }
    x = end;
  }
}

// Does the same for RLE4, where a byte holds two pixels; each index must be below 16, or it would
// spill into its neighbour's half.
void Rle4Line(TBytes& out, const std::uint8_t* line, int width) {
  int x = 0;
  while (x < width) {
    const int run = RunLength(line, x, width, 255);
    if (run >= 4) {
      out.insert(out.end(), {std::uint8_t(run), std::uint8_t(line[x] << 4 | line[x])});
      x += run;
      continue;
    }
    int end = x;
    while (end < width && end - x < 252 && RunLength(line, end, width, 4) < 4) ++end;
    const int n = end - x;
    if (n < 3) {
      for (int i = 0; i < n; ++i) out.insert(out.end(), {1, std::uint8_t(line[x + i] << 4)});
    } else {
      out.insert(out.end(), {0, std::uint8_t(n)});
      const int bytes = (n + 1) / 2;
      for (int i = 0; i < bytes; ++i) {
        const std::uint8_t high = line[x + 2 * i];
        const std::uint8_t low = 2 * i + 1 < n ? line[x + 2 * i + 1] : 0;
        out.push_back(std::uint8_t(high << 4 | low));
      }
      // Five pixels take three bytes, so one zero byte brings the stretch to an even length.
      if (bytes & 1) out.push_back(0);
    }
    x = end;
  }
}

void PcxLine(TBytes& out, const std::uint8_t* bytes, int count) {
  int x = 0;
  while (x < count) {
    const int run = RunLength(bytes, x, count, 63);
    // A byte with its top two bits set reads as a run count, so a single 0xC8 must be written as
    // C1 C8. The low six bits hold the count, hence the limit of 63.
    if (run > 1 || bytes[x] >= 0xC0) {
      out.insert(out.end(), {std::uint8_t(0xC0 | run), bytes[x]});
    } else {
      out.push_back(bytes[x]);
    }
    x += run;
  }
}

void PcxHeader(TLittleEndianWriter& w, int size, unsigned bpp, unsigned planes,
               unsigned bytesPerLine) {
  w.U8(10);
  w.U8(5);
  w.U8(1);
  w.U8(bpp);
  w.U16(0);
  w.U16(0);
  // The window's corners are inclusive, so the last column and row are size - 1.
  w.U16(unsigned(size - 1));
  w.U16(unsigned(size - 1));
  w.U16(72);
  w.U16(72);
  const TBytes palette = ArtPalette();
  for (int i = 0; i < 48; ++i) w.U8(palette[std::size_t(i)]);
  w.U8(0);
  w.U8(planes);
  w.U16(bytesPerLine);
  w.U16(1);
  while (w.bytes.size() < 128) w.U8(0);
}

}  // namespace

TBytes ArtPalette() {
  TBytes palette(768);
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = std::uint8_t(i * 7);
    palette[3 * i + 1] = std::uint8_t(255 - i);
    palette[3 * i + 2] = std::uint8_t((i * 13) ^ 0x55);
  }
  return palette;
}

TBytes GameArt(int size, int colours) {
  TBytes art(std::size_t(size) * size);
  // Works as a mask only when `colours` is a power of two: 16 gives 15, which keeps the low four
  // bits.
  const unsigned mask = unsigned(colours) - 1;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Depends only on the 64 x 64 tile the pixel lies in, so a whole tile shares one kind of
      // texture.
      const std::uint32_t tile = Hash(unsigned(x / 64), unsigned(y / 64));
      unsigned value = 0;
      switch (tile % 5) {
        case 0:  // sky: bands of one colour
          value = 40 + unsigned(y / 24) % 12;
          break;
        case 1: {  // bricks with mortar lines
          const bool mortar = y % 16 == 0 || (x + (y / 16 % 2) * 16) % 32 == 0;
          value = mortar ? 7 : 100 + (Hash(unsigned(x / 32), unsigned(y / 16)) % 4);
          break;
        }
        case 2:  // dithered grass: short runs
          value = 60 + (Hash(unsigned(x / (1 + tile % 3)), unsigned(y)) % 4);
          break;
        case 3:  // flat panel with a border
          value = x % 64 < 2 || y % 64 < 2 ? 15 : 200 + tile % 8;
          break;
        default:  // sprite: noisy shading
          // The divisor grows from 1 to 4 across the tile, narrowing the noise from 24 levels to
          // 6.
          value = 150 + (Hash(unsigned(x), unsigned(y)) % 24) / (1 + unsigned(x % 64) / 16);
          break;
      }
      art[std::size_t(y) * size + x] = std::uint8_t(value & mask);
    }
  }
  return art;
}

TBytes EncodeBmp8(const TBytes& art, int size, bool rle) {
  TBytes data;
  // Uncompressed rows are padded to a multiple of four bytes: a size of 5 gives 8.
  const int stride = (size + 3) / 4 * 4;
  for (int r = 0; r < size; ++r) {
    const std::uint8_t* line = art.data() + std::size_t(size - 1 - r) * size;  // bottom-up
    if (rle) {
      Rle8Line(data, line, size);
      // Ends the line; the pair {0, 1} after the last line ends the bitmap.
      data.insert(data.end(), {0, 0});
    } else {
      data.insert(data.end(), line, line + size);
      data.resize(data.size() + std::size_t(stride - size));
    }
  }
  if (rle) data.insert(data.end(), {0, 1});
  TLittleEndianWriter w;
  // The headers state the length of the data, which for RLE is known only after packing, so the
  // pixels are encoded first.
  BmpHeaders(w, size, 8, rle ? 1 : 0, 256, std::uint32_t(data.size()));
  w.bytes.insert(w.bytes.end(), data.begin(), data.end());
  return w.bytes;
}

TBytes EncodeBmp4Rle(const TBytes& art, int size) {
  TBytes data;
  for (int r = 0; r < size; ++r) {
    Rle4Line(data, art.data() + std::size_t(size - 1 - r) * size, size);
    data.insert(data.end(), {0, 0});
  }
  data.insert(data.end(), {0, 1});
  TLittleEndianWriter w;
  BmpHeaders(w, size, 4, 2, 16, std::uint32_t(data.size()));
  w.bytes.insert(w.bytes.end(), data.begin(), data.end());
  return w.bytes;
}

TBytes EncodeBmp24(const TBytes& art, int size) {
  const TBytes palette = ArtPalette();
  TLittleEndianWriter w;
  const int stride = (size * 3 + 3) / 4 * 4;
  BmpHeaders(w, size, 24, 0, 0, std::uint32_t(stride) * std::uint32_t(size));
  for (int r = 0; r < size; ++r) {
    const std::uint8_t* line = art.data() + std::size_t(size - 1 - r) * size;
    for (int x = 0; x < size; ++x) {
      w.U8(palette[3 * line[x] + 2]);
      w.U8(palette[3 * line[x] + 1]);
      w.U8(palette[3 * line[x]]);
    }
    for (int i = size * 3; i < stride; ++i) w.U8(0);
  }
  return w.bytes;
}

TBytes EncodePcx8(const TBytes& art, int size) {
  TLittleEndianWriter w;
  PcxHeader(w, size, 8, 1, unsigned(size));
  for (int y = 0; y < size; ++y) PcxLine(w.bytes, art.data() + std::size_t(y) * size, size);
  // The byte 12 announces the 256-colour palette, which readers look for in the last 769 bytes of
  // the file.
  w.U8(12);
  const TBytes palette = ArtPalette();
  w.bytes.insert(w.bytes.end(), palette.begin(), palette.end());
  return w.bytes;
}

TBytes EncodePcx24(const TBytes& art, int size) {
  const TBytes palette = ArtPalette();
  TLittleEndianWriter w;
  PcxHeader(w, size, 8, 3, unsigned(size));
  TBytes plane(std::size_t(size), 0);
  for (int y = 0; y < size; ++y) {
    // Each row is stored as a full line of red, then green, then blue, packed separately so that
    // no run crosses from one plane to the next.
    for (int k = 0; k < 3; ++k) {
      for (int x = 0; x < size; ++x) plane[x] = palette[3 * art[std::size_t(y) * size + x] + k];
      PcxLine(w.bytes, plane.data(), size);
    }
  }
  return w.bytes;
}

TBytes EncodePcxEga(const TBytes& art, int size) {
  const int bytesPerLine = (size + 7) / 8;
  TLittleEndianWriter w;
  PcxHeader(w, size, 1, 4, unsigned(bytesPerLine));
  TBytes plane(std::size_t(bytesPerLine), 0);
  for (int y = 0; y < size; ++y) {
    for (int k = 0; k < 4; ++k) {
      std::fill(plane.begin(), plane.end(), 0);
      for (int x = 0; x < size; ++x) {
        // Plane k takes bit k of the index, with the leftmost pixel in the top bit. Index 5 at x =
        // 10 sets 0x20 in byte 1 of planes 0 and 2.
        if (art[std::size_t(y) * size + x] >> k & 1) plane[x / 8] |= std::uint8_t(0x80 >> (x % 8));
      }
      PcxLine(w.bytes, plane.data(), bytesPerLine);
    }
  }
  return w.bytes;
}

}  // namespace tarvex::bench
