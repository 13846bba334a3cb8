#include "imaging/bmp_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "imaging/reader_support.h"

// Malformed files: a write never leaves the row it is aimed at. What a run, an absolute run, a
// delta or a row copy would put past the end of its row (its RowBytes bytes) or past the last
// row is dropped, and the bytes that carried it are still consumed, so the rest of the picture
// stays in step with the file. A header that describes no raster that can be laid out (shorter
// than its header, a negative width, pixel data beyond the end of the file, a raster above
// TUniDIB::MaxPixelBytes, RLE data for a bit count it cannot describe) answers 1. A file that ends
// before the picture does raises the byte source's read error: 3, with the rows decoded so far.

namespace tarvex {

namespace {

using reading::DWord;
using reading::TByteCursor;
using reading::Word;

// Beyond this a row is copied through the buffer in pieces instead of being held whole.
constexpr std::int64_t MaxWholeRowBuffer = std::int64_t{16} << 20;

struct TBitmapLayout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // |height|
  bool topDown = false;
  std::uint32_t compression = 0;
  std::int64_t stride = 0;
  std::int64_t rowAdvance = 0;  // the stride rounded up to a multiple of 4
};

// Copies `stride` file bytes of one row, the first `copy` of them into `dest`, for rows too long
// to be held in the buffer whole.
void CopyLongRow(TBufferedFile& file, std::uint8_t* dest, std::int64_t copy, std::int64_t stride) {
  while (stride > 0) {
    if (file.Unread() == 0) file.Refill();
    const std::int64_t piece = std::min<std::int64_t>(stride, file.Unread());
    const std::int64_t copied = std::clamp<std::int64_t>(copy, 0, piece);
    std::memcpy(dest, file.Buffer.data() + file.ReadIndex, std::size_t(copied));
    dest += copied;
    copy -= copied;
    stride -= piece;
    file.ReadIndex += std::int32_t(piece);
  }
}

void DecodeRows(TBufferedFile& file, TUniDIB& raster, const TBitmapLayout& layout) {
  if (layout.stride == raster.RowBytes() && !layout.topDown) {
    // The file's rows lie as the raster's do: one block, read straight into the pixel memory.
    const std::int64_t bytes = layout.stride * layout.height;
    if (file.ReadDirect(raster.Pixels(), bytes) < bytes) throw StreamError::ReadFailed();
    return;
  }
  // Room for three rows, so that each is copied out of the buffer in one block.
  file.SetBufferSize(std::int32_t(std::min(3 * layout.stride + 10, MaxWholeRowBuffer)));
  const std::int64_t copy = std::min<std::int64_t>(layout.stride, raster.RowBytes());
  const bool whole = layout.stride + 3 <= file.BufferSize;
  for (std::int64_t r = 0; r < layout.height; ++r) {
    std::uint8_t* row = raster.Row(std::int32_t(layout.topDown ? layout.height - 1 - r : r));
    if (!whole) {
      CopyLongRow(file, row, copy, layout.stride);
      continue;
    }
    file.FillBuffer(std::int32_t(layout.stride + 3));
    const std::int64_t unread = file.Unread();
    if (unread < layout.stride) {
      std::memcpy(row, file.Buffer.data() + file.ReadIndex, std::size_t(std::min(copy, unread)));
      throw StreamError::ReadFailed();
    }
    std::memcpy(row, file.Buffer.data() + file.ReadIndex, std::size_t(copy));
    file.ReadIndex += std::int32_t(std::min(layout.rowAdvance, unread));
  }
}

// The rows of an RLE picture in file order: row r of the file is raster row y(r).
class TRleRows {
 public:
  TRleRows(TUniDIB& raster, const TBitmapLayout& layout)
      : raster_(raster), height_(layout.height), topDown_(layout.topDown) {}
  bool Done(std::int64_t r) const { return r >= height_; }
  std::uint8_t* Row(std::int64_t r) const {
    return raster_.Row(std::int32_t(topDown_ ? height_ - 1 - r : r));
  }

 private:
  TUniDIB& raster_;
  std::int64_t height_;
  bool topDown_;
};

void DecodeRle8(TBufferedFile& file, TUniDIB& raster, const TBitmapLayout& layout) {
  const TRleRows rows(raster, layout);
  const std::int64_t rowBytes = raster.RowBytes();
  TByteCursor in(file);
  std::int64_t r = 0;
  std::int64_t x = 0;
  std::uint8_t* row = rows.Done(0) ? nullptr : rows.Row(0);
  while (!rows.Done(r)) {
    const std::uint8_t n = in.Next();
    if (n > 0) {
      const std::uint8_t value = in.Next();
      if (x < rowBytes) {
        std::memset(row + x, value, std::size_t(std::min<std::int64_t>(n, rowBytes - x)));
      }
      x += n;
      continue;
    }
    const std::uint8_t escape = in.Next();
    if (escape == 0) {
      ++r;
      x = 0;
    } else if (escape == 1) {
      break;
    } else if (escape == 2) {
      x += in.Next();
      r += in.Next();
    } else {
      const std::size_t got = in.Want(escape + 1);
      const std::size_t usable = std::min<std::size_t>(got, escape);
      if (x < rowBytes) {
        std::memcpy(row + x, in.Here(), std::min<std::size_t>(usable, std::size_t(rowBytes - x)));
      }
      if (got < escape) {
        in.Sync();
        throw StreamError::ReadFailed();
      }
      in.Skip(std::min<std::size_t>(got, escape + (escape & 1u)));
      x += escape;
      continue;
    }
    if (!rows.Done(r)) row = rows.Row(r);
  }
  in.Sync();
}

// Sets pixel x of a 4-bit row, the other nibble unchanged.
inline void PutNibble(std::uint8_t* row, std::int64_t x, std::uint8_t value) {
  std::uint8_t& byte = row[x >> 1];
  byte = (x & 1) == 0 ? std::uint8_t((byte & 0x0F) | (value << 4))
                      : std::uint8_t((byte & 0xF0) | value);
}

// A run of pixels alternately `high` and `low`, starting with `high`, clipped to `limit` pixels.
void FillNibbles(std::uint8_t* row, std::int64_t x, std::int64_t count, std::uint8_t high,
                 std::uint8_t low, std::int64_t limit) {
  std::int64_t end = std::min(x + count, limit);
  if (x >= end) return;
  if (x & 1) {
    PutNibble(row, x++, high);
    std::swap(high, low);
  }
  const std::int64_t pairs = (end - x) / 2;
  std::memset(row + x / 2, high << 4 | low, std::size_t(pairs));
  x += 2 * pairs;
  if (x < end) PutNibble(row, x, high);
}

void DecodeRle4(TBufferedFile& file, TUniDIB& raster, const TBitmapLayout& layout) {
  const TRleRows rows(raster, layout);
  const std::int64_t limit = std::int64_t{raster.RowBytes()} * 2;  // pixels the row can hold
  TByteCursor in(file);
  std::int64_t r = 0;
  std::int64_t x = 0;
  std::uint8_t* row = rows.Done(0) ? nullptr : rows.Row(0);
  while (!rows.Done(r)) {
    const std::uint8_t n = in.Next();
    if (n > 0) {
      const std::uint8_t value = in.Next();
      FillNibbles(row, x, n, value >> 4, value & 0x0F, limit);
      x += n;
      continue;
    }
    const std::uint8_t escape = in.Next();
    if (escape == 0) {
      ++r;
      x = 0;
    } else if (escape == 1) {
      break;
    } else if (escape == 2) {
      x += in.Next();
      r += in.Next();
    } else {
      const int bytes = (escape + 1) / 2;
      const std::size_t got = in.Want(bytes);
      const std::int64_t pixels = std::min<std::int64_t>(escape, 2 * std::int64_t(got));
      const std::uint8_t* source = in.Here();
      const std::int64_t shown = std::clamp<std::int64_t>(limit - x, 0, pixels);
      if ((x & 1) == 0) {
        std::memcpy(row + x / 2, source, std::size_t(shown / 2));
        if (shown & 1) PutNibble(row, x + shown - 1, source[shown / 2] >> 4);
      } else {
        for (std::int64_t i = 0; i < shown; ++i) {
          const std::uint8_t byte = source[i / 2];
          PutNibble(row, x + i, (i & 1) == 0 ? byte >> 4 : byte & 0x0F);
        }
      }
      if (got < std::size_t(bytes)) {
        in.Skip(got);
        in.Sync();
        throw StreamError::ReadFailed();
      }
      in.Skip(std::size_t(bytes));
      // The filler byte is a step of the byte source, so a refill cannot lose it.
      if (bytes & 1) in.Next();
      x += escape;
      continue;
    }
    if (!rows.Done(r)) row = rows.Row(r);
  }
  in.Sync();
}

void SetBuiltInPalette(TUniDIB& raster, unsigned bits) {
  if (bits == 1) raster.SetPalette(MonoPalette());
  if (bits == 4) raster.SetPalette(Ega16Palette());
  if (bits == 8) raster.SetPalette(Default256Palette());
}

TPictureResult Decode(TBufferedFile& file, std::unique_ptr<TUniDIB>& raster) {
  file.FillBuffer(78);
  const std::int64_t have = file.LastIndex + 1;
  const std::uint8_t* header = file.Buffer.data();
  if (have < 2) return prMalformed;

  TBitmapLayout layout;
  std::int64_t dataOffset = 0;
  if (header[0] == 0 && header[1] == 0) {
    // Windows 1.x: a 10-byte header, no palette.
    if (have < 10) return prMalformed;
    if (header[8] != 1) return prUnsupported;
    layout.width = Word(header + 2);
    layout.height = Word(header + 4);
    layout.stride = Word(header + 6);
    const std::uint8_t bits = header[9];
    if (!TUniDIB::Fits(layout.width, layout.height, bits)) return prMalformed;
    raster = std::make_unique<TUniDIB>(layout.width, layout.height, bits);
    if (bits <= 8) SetBuiltInPalette(*raster, bits);
    dataOffset = 10;
    file.ReadIndex = 10;
  } else if (header[0] == 'B' && header[1] == 'M') {
    if (have < 18) return prMalformed;
    dataOffset = DWord(header + 10);
    const std::uint32_t headerSize = DWord(header + 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 64) return prUnsupported;
    if (have < 14 + std::int64_t{headerSize}) return prMalformed;
    unsigned planes = 0;
    unsigned bitCount = 0;
    std::uint32_t coloursUsed = 0;
    if (headerSize == 12) {
      layout.width = Word(header + 18);
      layout.height = Word(header + 20);
      planes = Word(header + 22);
      bitCount = Word(header + 24);
    } else {
      layout.width = std::int32_t(DWord(header + 18));
      const std::int32_t height = std::int32_t(DWord(header + 22));
      layout.topDown = height < 0;
      layout.height = height < 0 ? -std::int64_t{height} : height;
      planes = Word(header + 26);
      bitCount = Word(header + 28);
      layout.compression = DWord(header + 30);
      coloursUsed = DWord(header + 46);
    }
    if (planes != 1 || layout.compression > 3) return prUnsupported;
    if (layout.width < 0 || dataOffset > file.FileSize()) return prMalformed;
    if ((layout.compression == 1 && bitCount != 8) || (layout.compression == 2 && bitCount != 4)) {
      return prMalformed;
    }
    const std::uint8_t requested = std::uint8_t(bitCount);  // the raster takes the low byte
    if (!TUniDIB::Fits(layout.width, layout.height, requested)) return prMalformed;
    layout.stride = (layout.width * bitCount + 31) / 32 * 4;
    raster = std::make_unique<TUniDIB>(layout.width, layout.height, requested);
    file.ReadIndex = std::int32_t(14 + headerSize);
    if (bitCount <= 8) {
      const std::int64_t entries = coloursUsed != 0 ? coloursUsed : std::int64_t{1} << bitCount;
      const int entrySize = 14 + headerSize + 4 * entries <= dataOffset ? 4 : 3;
      TPalette table{};
      for (std::int64_t i = 0; i < std::min<std::int64_t>(entries, 256); ++i) {
        table[i].blue = file.ReadByte();
        table[i].green = file.ReadByte();
        table[i].red = file.ReadByte();
        if (entrySize == 4) file.ReadByte();
      }
      raster->SetPalette(table);
    }
  } else {
    return prUnsupported;
  }
  layout.rowAdvance = (layout.stride + 3) / 4 * 4;

  // The buffer still begins at file offset 0 here.
  if (dataOffset < file.LastIndex) {
    file.ReadIndex = std::int32_t(dataOffset);
  } else {
    file.Seek(dataOffset);
  }
  switch (layout.compression) {
    case 1:
      DecodeRle8(file, *raster, layout);
      break;
    case 2:
      DecodeRle4(file, *raster, layout);
      break;
    default:
      DecodeRows(file, *raster, layout);
      break;
  }
  return prDecoded;
}

}  // namespace

TPictureResult LoadBMP(const std::string& fileName, std::unique_ptr<TUniDIB>& raster) {
  return reading::RunPictureReader(fileName, raster, Decode);
}

}  // namespace tarvex
