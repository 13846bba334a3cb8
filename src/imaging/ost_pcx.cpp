#include "imaging/ost_pcx.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "imaging/reader_support.h"

// Malformed files: a write never leaves the row it is aimed at. Decoded bytes or pixels that a
// scan line would put past the end of its raster row (its RowBytes bytes) are dropped, while the
// line still takes all its bytes per line from the file, so the next line starts where the file
// says. A header that describes no raster that can be laid out (shorter than 128 bytes, a width
// or height below 1, no planes, 0 bits per pixel, a raster above TUniDIB::MaxPixelBytes) answers
// 1. A file that ends before its last scan line raises the byte source's read error: 3, with the
// lines decoded so far.
//
// Beyond the two paths as the format names them: a single plane of 2 bits is spread into the
// 4-bit raster two pixels per byte (the planar path with one plane), and four planes of 8 bits
// (red, green, blue and a fourth, usually alpha) are shown from their first three planes in a
// 24-bit raster; the fourth plane is read and dropped.

namespace tarvex {

namespace {

using reading::TByteCursor;
using reading::Word;

// The run-length state, carried from plane to plane and from line to line.
struct TRun {
  std::uint8_t count = 0;
  std::uint8_t value = 0;
};

// Decodes `needed` bytes and hands them to sink(value, repeat) in order.
template <class Sink>
inline void TakeBytes(TByteCursor& in, TRun& run, std::int64_t needed, Sink&& sink) {
  while (needed > 0) {
    if (run.count == 0) {
      const std::uint8_t b = in.Next();
      if (b < 0xC0) {
        sink(b, 1);
        --needed;
        continue;
      }
      // 0C0h gives a count of 0: nothing, and the next byte is read anew.
      run.count = b & 0x3F;
      run.value = in.Next();
      continue;
    }
    const std::int64_t n = std::min<std::int64_t>(run.count, needed);
    sink(run.value, n);
    run.count = std::uint8_t(run.count - n);
    needed -= n;
  }
}

// As TakeBytes, into `dest` with `room` bytes left there (bytes beyond it are dropped), the
// literal bytes copied a block at a time as they lie in the buffer.
inline void TakeBytesInto(TByteCursor& in, TRun& run, std::int64_t needed, std::uint8_t*& dest,
                          std::int64_t& room) {
  const auto put = [&](std::uint8_t value, std::int64_t repeat) {
    if (repeat <= 64 && room >= 64 && needed >= 64) {
      // A run is at most 63 bytes: 64 stored at once while the row has room and the line will
      // write those bytes again after the run.
      const std::uint64_t pattern = value * 0x0101010101010101ULL;
      for (int i = 0; i < 8; ++i) std::memcpy(dest + 8 * i, &pattern, sizeof pattern);
      dest += repeat;
      room -= repeat;
      return;
    }
    const std::int64_t kept = std::max<std::int64_t>(std::min(repeat, room), 0);
    std::memset(dest, value, std::size_t(kept));
    dest += kept;
    room -= kept;
  };
  while (needed > 0) {
    if (run.count == 0 && needed >= 64 && room >= 64) {
      // Most of a line: every token whole in the buffer and room for a 64-byte store, eight
      // bytes without a count byte among them copied at once.
      const std::uint8_t* p = in.Here();
      const std::uint8_t* const end = p + in.Available();
      while (needed >= 64 && room >= 64 && end - p >= 8) {
        std::uint64_t eight;
        std::memcpy(&eight, p, sizeof eight);
        if ((eight & (eight << 1) & 0x8080808080808080ULL) == 0) {
          std::memcpy(dest, p, sizeof eight);
          p += 8;
          dest += 8;
          needed -= 8;
          room -= 8;
          continue;
        }
        const std::uint8_t b = *p;
        if (b < 0xC0) {
          *dest++ = b;
          ++p;
          --needed;
          --room;
          continue;
        }
        // A run of at most 63 bytes (0C0h: none), within the line as `needed` is 64 or more.
        const std::int64_t n = b & 0x3F;
        const std::uint64_t pattern = p[1] * 0x0101010101010101ULL;
        for (int i = 0; i < 8; ++i) std::memcpy(dest + 8 * i, &pattern, sizeof pattern);
        p += 2;
        dest += n;
        needed -= n;
        room -= n;
      }
      in.Skip(std::size_t(p - in.Here()));
      if (needed == 0) break;
    }
    if (run.count != 0) {
      const std::int64_t n = std::min<std::int64_t>(run.count, needed);
      put(run.value, n);
      run.count = std::uint8_t(run.count - n);
      needed -= n;
      continue;
    }
    const std::uint8_t* here = in.Here();
    const auto limit = std::size_t(std::min<std::int64_t>(std::int64_t(in.Available()), needed));
    std::size_t literals = 0;
    while (literals < limit && here[literals] < 0xC0) ++literals;
    if (literals > 0) {
      const std::int64_t kept = std::max<std::int64_t>(std::min(std::int64_t(literals), room), 0);
      std::memcpy(dest, here, std::size_t(kept));
      dest += kept;
      room -= kept;
      in.Skip(literals);
      needed -= std::int64_t(literals);
      continue;
    }
    // A run's count byte, or the buffer's end.
    const std::uint8_t b = in.Next();
    if (b < 0xC0) {
      put(b, 1);
      --needed;
      continue;
    }
    // 0C0h gives a count of 0: nothing, and the next byte is read anew.
    run.count = b & 0x3F;
    run.value = in.Next();
  }
}

struct TLine {
  std::uint8_t* row;
  std::int64_t rowBytes;
  unsigned planes;
  unsigned bpp;
  std::int64_t bytesPerLine;
};

// Four planes of 8 bits in a 24-bit raster.
bool DropsFourthPlane(unsigned bpp, unsigned planes) {
  return bpp == 8 && planes == 4;
}

// Each decoded byte whole: plane k to byte planes - 1 - k of each pixel. Of four 8-bit planes the
// first three are stored as three planes are, the fourth is decoded and dropped.
void DecodeBytePath(TByteCursor& in, TRun& run, const TLine& line) {
  if (DropsFourthPlane(line.bpp, line.planes)) {
    const TLine three{line.row, line.rowBytes, 3, line.bpp, line.bytesPerLine};
    DecodeBytePath(in, run, three);
    TakeBytes(in, run, line.bytesPerLine, [](std::uint8_t, std::int64_t) {});
    return;
  }
  const std::int64_t step = line.planes;
  for (unsigned k = 0; k < line.planes; ++k) {
    const std::int64_t offset = line.planes - 1 - k;
    std::uint8_t* dest = line.row + offset;
    std::int64_t room = offset < line.rowBytes ? (line.rowBytes - offset + step - 1) / step : 0;
    if (step == 1) {
      TakeBytesInto(in, run, line.bytesPerLine, dest, room);
    } else {
      TakeBytes(in, run, line.bytesPerLine, [&](std::uint8_t value, std::int64_t repeat) {
        if (repeat == 1) {
          if (room > 0) {
            *dest = value;
            dest += step;
            --room;
          }
          return;
        }
        const std::int64_t n = std::min(repeat, room);
        for (std::int64_t i = 0; i < n; ++i) {
          *dest = value;
          dest += step;
        }
        room -= std::max<std::int64_t>(n, 0);
      });
    }
  }
}

// For 1, 2 and 4 bits per plane: a decoded byte as the 4 / bpp raster bytes it yields for plane 0
// (the values in file order, two per byte, high nibble first), packed into one word.
template <unsigned Bpp>
constexpr std::array<std::uint32_t, 256> BuildSpread() {
  std::array<std::uint32_t, 256> table{};
  constexpr unsigned mask = (1u << Bpp) - 1;
  for (unsigned b = 0; b < 256; ++b) {
    std::uint32_t word = 0;
    for (unsigned i = 0; i < 8 / Bpp; ++i) {
      const unsigned value = (b >> (8 - Bpp * (i + 1))) & mask;
      word |= value << (i % 2 == 0 ? 4 : 0) << (8 * (i / 2));
    }
    table[b] = word;
  }
  return table;
}

constexpr auto Spread1 = BuildSpread<1>();
constexpr auto Spread2 = BuildSpread<2>();
constexpr auto Spread4 = BuildSpread<4>();

inline std::uint32_t LittleEndian(std::uint32_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    return word;
  } else {
    return __builtin_bswap32(word);
  }
}

// A plane whose values, shifted into place, never leave their nibble: each decoded byte ORs a
// whole word of raster bytes.
template <unsigned Bpp>
void DecodeSpreadPlane(TByteCursor& in, TRun& run, const TLine& line, unsigned k) {
  constexpr std::int64_t width = 4 / Bpp;  // raster bytes per decoded byte
  const auto& spread = Bpp == 1 ? Spread1 : Bpp == 2 ? Spread2 : Spread4;
  std::uint8_t* row = line.row;
  std::int64_t dest = 0;
  TakeBytes(in, run, line.bytesPerLine, [&](std::uint8_t value, std::int64_t repeat) {
    const std::uint32_t word = spread[value] << k;
    for (std::int64_t i = 0; i < repeat; ++i) {
      if (dest + 4 <= line.rowBytes) {
        // One little-endian word OR: byte j of `word` goes to row[dest + j]; the bytes past
        // `width` are 0.
        std::uint32_t lane;
        std::memcpy(&lane, row + dest, 4);
        lane |= LittleEndian(word);
        std::memcpy(row + dest, &lane, 4);
      } else {
        for (std::int64_t j = 0; j < width && dest + j < line.rowBytes; ++j) {
          row[dest + j] |= std::uint8_t(word >> (8 * j));
        }
      }
      dest += width;
    }
  });
}

// Planes merged into 4-bit pixels, two per byte: plane k gives bit k of each pixel value. A
// decoded byte yields its values from the most significant bits down as long as a whole value
// fits (8 div bpp of them, none above 8 bits per plane); bits of a value shifted past its byte
// are lost.
void DecodePlanarPath(TByteCursor& in, TRun& run, const TLine& line) {
  std::memset(line.row, 0, std::size_t(line.rowBytes));
  bool high = true;
  const unsigned mask = line.bpp >= 8 ? 0xFF : (1u << line.bpp) - 1;
  for (unsigned k = 0; k < line.planes; ++k) {
    // With 1, 2 or 4 bits the toggle is high again after every byte.
    if (line.bpp == 1 && k < 4) {
      DecodeSpreadPlane<1>(in, run, line, k);
      continue;
    }
    if (line.bpp == 2 && k < 3) {
      DecodeSpreadPlane<2>(in, run, line, k);
      continue;
    }
    if (line.bpp == 4 && k == 0) {
      DecodeSpreadPlane<4>(in, run, line, k);
      continue;
    }
    std::int64_t dest = 0;
    TakeBytes(in, run, line.bytesPerLine, [&](std::uint8_t value, std::int64_t repeat) {
      for (std::int64_t i = 0; i < repeat; ++i) {
        for (int shift = 8 - int(line.bpp); shift >= 0; shift -= int(line.bpp)) {
          const unsigned v = (value >> shift) & mask;
          const unsigned place = k + (high ? 4 : 0);
          if (dest < line.rowBytes && place < 8) line.row[dest] |= std::uint8_t(v << place);
          if (!high) ++dest;
          high = !high;
        }
      }
    });
  }
}

struct TPcxHeader {
  unsigned version = 0;
  unsigned bpp = 0;  // bits per pixel of one plane
  unsigned planes = 0;
  unsigned totalBits = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t bytesPerLine = 0;  // of one plane
};

// The raster takes the total bits modulo 256; four 8-bit planes are shown as three.
std::uint8_t RequestedBits(const TPcxHeader& header) {
  if (DropsFourthPlane(header.bpp, header.planes)) return 24;
  return std::uint8_t(header.totalBits);
}

// Takes the fields of the 128-byte header from the first `have` bytes of the file. Anything but
// prDecoded: the header describes no raster that can be read.
TPictureResult ReadHeader(const std::uint8_t* bytes, std::int64_t have, TPcxHeader& header) {
  if (have < 1) return prMalformed;
  if (bytes[0] != 10) return prUnsupported;
  if (have < 128) return prMalformed;

  header.version = bytes[1];
  header.bpp = bytes[3];
  header.width = std::int64_t{Word(bytes + 8)} - Word(bytes + 4) + 1;
  header.height = std::int64_t{Word(bytes + 10)} - Word(bytes + 6) + 1;
  header.planes = bytes[65];
  header.bytesPerLine = Word(bytes + 66);
  header.totalBits = header.bpp * header.planes;
  if (header.width < 1 || header.height < 1 || header.planes == 0 || header.bpp == 0) {
    return prMalformed;
  }
  if (!TUniDIB::Fits(header.width, header.height, RequestedBits(header))) return prMalformed;
  return prDecoded;
}

// The palette the header gives: its own 16-entry colour map (versions 2, 4 and 5 below 8 bits)
// or the built-in palette of the raster's depth (versions 0 and 3).
void ReadHeaderPalette(TBufferedFile& file, const TPcxHeader& header, TUniDIB& raster) {
  const unsigned version = header.version;
  const unsigned totalBits = header.totalBits;
  if ((version == 2 || version == 4 || version == 5) && totalBits < 8) {
    // The header's colour map holds 16 entries; colours past them stay black.
    TPalette table{};
    file.ReadIndex = 16;
    for (unsigned i = 0; i < std::min(1u << totalBits, 16u); ++i) {
      table[i].red = file.ReadByte();
      table[i].green = file.ReadByte();
      table[i].blue = file.ReadByte();
    }
    raster.SetPalette(table);
  } else if (version == 0 || version == 3) {
    if (totalBits == 1) {
      raster.SetPalette(MonoPalette());
    } else if (totalBits <= 4) {
      raster.SetPalette(Ega16Palette());
    } else if (totalBits <= 8) {
      raster.SetPalette(Default256Palette());
    }
  }
}

// The scan lines, the first of the file the top line of the picture.
void ReadScanLines(TBufferedFile& file, const TPcxHeader& header, TUniDIB& raster) {
  file.ReadIndex = 128;
  TByteCursor in(file);
  TRun run;
  // One plane of 2 bits takes the planar path, which spreads its values into nibbles.
  const bool bytePath = (header.planes == 1 && header.bpp != 2) || header.totalBits == 24 ||
                        DropsFourthPlane(header.bpp, header.planes);
  for (std::int64_t i = 1; i <= header.height; ++i) {
    const TLine line{raster.Row(std::int32_t(header.height - i)), raster.RowBytes(), header.planes,
                     header.bpp, header.bytesPerLine};
    if (bytePath) {
      DecodeBytePath(in, run, line);
    } else {
      DecodePlanarPath(in, run, line);
    }
  }
  in.Sync();
}

// A version 5 picture of 8 bits may end in 0Ch and 256 colours, after its scan lines.
void ReadEndPalette(TBufferedFile& file, const TPcxHeader& header, TUniDIB& raster) {
  if (header.version != 5 || header.totalBits != 8 || file.FileSize() - file.Position() <= 768) {
    return;
  }
  if (file.AtEndOfFile()) {
    file.ReadIndex = file.LastIndex - 768;
  } else {
    file.Seek(-769);
  }
  if (file.ReadByte() != 12) return;
  TPalette table{};
  for (TRgb& entry : table) {
    entry.red = file.ReadByte();
    entry.green = file.ReadByte();
    entry.blue = file.ReadByte();
  }
  raster.SetPalette(table);
}

TPictureResult Decode(TBufferedFile& file, std::unique_ptr<TUniDIB>& raster,
                      const std::shared_ptr<TRasterMemory>& memory) {
  TPcxHeader header;
  file.FillBuffer(128);
  if (const TPictureResult refused = ReadHeader(file.Buffer.data(), file.LastIndex + 1, header);
      refused != prDecoded) {
    return refused;
  }
  raster = std::make_unique<TUniDIB>(header.width, header.height, RequestedBits(header), memory);
  ReadHeaderPalette(file, header, *raster);
  ReadScanLines(file, header, *raster);
  ReadEndPalette(file, header, *raster);
  return prDecoded;
}

}  // namespace

TPictureResult LoadPCX(const std::string& fileName, std::unique_ptr<TUniDIB>& raster) {
  return reading::RunPictureReader(fileName, raster, nullptr, Decode);
}

TPictureResult LoadPCX(const TFileStretch& bytes, std::unique_ptr<TUniDIB>& raster,
                       const std::shared_ptr<TRasterMemory>& memory) {
  return reading::RunPictureReader(bytes, raster, memory, Decode);
}

TPictureResult CheckPCXHeader(std::span<const std::uint8_t> head, std::int64_t) {
  TPcxHeader header;
  return ReadHeader(head.data(), static_cast<std::int64_t>(std::min(head.size(), PCXHeaderBytes)),
                    header);
}

}  // namespace tarvex
