#include "imaging/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "imaging/reader_support.h"

// Malformed files: a write never leaves the row it is aimed at. What a run, an absolute run, a
// delta or a row copy would put past the end of its row (its RowBytes bytes) or past the last
// row is dropped, and the bytes that carried it are still consumed, so the rest of the picture
// stays in step with the file. A header that describes no raster that can be laid out (shorter
// than its header, a negative width, pixel data beyond the end of the file, a raster above
// TUniDIB::MaxPixelBytes, RLE data for a bit count it cannot describe) answers 1. A file that ends
// before the picture does raises the byte source's read error: 3, with the rows decoded so far.
//
// Beyond the plain row copy: 2-bit rows are spread pixel by pixel into the 4-bit raster the bit
// count rounds up to; 16- and 32-bit bit-field pictures of the 40-byte header are decoded by their
// three masks into a 24-bit raster; compression 3 of the 64-byte (OS/2 2.x) header is that
// format's Huffman 1D coding, which is not read (5).

namespace tarvex {

namespace {

using reading::DWord;
using reading::TByteCursor;
using reading::Word;

// Beyond this a row is copied through the buffer in pieces instead of being held whole.
constexpr std::int64_t MaxWholeRowBuffer = std::int64_t{16} << 20;

// Where one colour channel lies in a bit-field pixel.
struct TChannel {
  unsigned shift = 0;
  unsigned bits = 0;  // 0: the mask is empty, the channel is 0

  static TChannel FromMask(std::uint32_t mask) {
    TChannel channel;
    if (mask == 0) return channel;
    channel.shift = unsigned(std::countr_zero(mask));
    // Only the lowest run of set bits counts; bits above a gap are ignored.
    channel.bits = unsigned(std::countr_one(mask >> channel.shift));
    return channel;
  }
  // The channel of `pixel` widened or narrowed to 8 bits.
  std::uint8_t Of(std::uint32_t pixel) const {
    if (bits == 0) return 0;
    const std::uint32_t value = (pixel >> shift) & ((std::uint64_t{1} << bits) - 1);
    if (bits >= 8) return std::uint8_t(value >> (bits - 8));
    return std::uint8_t(value * 255 / ((1u << bits) - 1));
  }
};

struct TBitmapLayout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // |height|
  bool topDown = false;
  std::uint32_t compression = 0;
  std::int64_t stride = 0;
  std::int64_t rowAdvance = 0;  // the stride rounded up to a multiple of 4
  unsigned bitCount = 0;        // of the file's pixels
  bool bitFields = false;       // pixels decoded by `red`, `green`, `blue`
  TChannel red, green, blue;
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

// One file row whose pixels are not the raster's: 2-bit pixels become nibbles, bit-field pixels
// blue, green, red.
void ConvertRow(const std::uint8_t* source, std::int64_t stride, std::uint8_t* dest,
                const TBitmapLayout& layout, const TUniDIB& raster) {
  const std::int64_t rowBytes = raster.RowBytes();
  if (layout.bitCount == 2) {
    // Four pixels per file byte, two per raster byte, leftmost in the high bits.
    for (std::int64_t i = 0; i < stride && 2 * i < rowBytes; ++i) {
      const unsigned b = source[i];
      dest[2 * i] = std::uint8_t((b >> 6) << 4 | ((b >> 4) & 3));
      if (2 * i + 1 < rowBytes) dest[2 * i + 1] = std::uint8_t(((b >> 2) & 3) << 4 | (b & 3));
    }
    return;
  }
  const std::int64_t bytesPerPixel = layout.bitCount / 8;
  const std::int64_t pixels = std::min(layout.width, stride / bytesPerPixel);
  for (std::int64_t x = 0; x < pixels && 3 * x + 2 < rowBytes; ++x) {
    const std::uint8_t* p = source + x * bytesPerPixel;
    const std::uint32_t pixel = bytesPerPixel == 2 ? reading::Word(p) : reading::DWord(p);
    dest[3 * x] = layout.blue.Of(pixel);
    dest[3 * x + 1] = layout.green.Of(pixel);
    dest[3 * x + 2] = layout.red.Of(pixel);
  }
}

bool RowsConverted(const TBitmapLayout& layout) {
  return layout.bitCount == 2 || layout.bitFields;
}

// Rows whose pixels are converted go through a row of the file's own bytes.
void DecodeConvertedRows(TBufferedFile& file, TUniDIB& raster, const TBitmapLayout& layout) {
  std::vector<std::uint8_t> source(std::size_t(layout.stride));
  for (std::int64_t r = 0; r < layout.height; ++r) {
    std::uint8_t* row = raster.Row(std::int32_t(layout.topDown ? layout.height - 1 - r : r));
    std::fill(source.begin(), source.end(), 0);
    try {
      CopyLongRow(file, source.data(), layout.stride, layout.stride);
    } catch (const StreamError&) {
      // The file ends inside this row: what it gave is shown.
      ConvertRow(source.data(), layout.stride, row, layout, raster);
      throw;
    }
    ConvertRow(source.data(), layout.stride, row, layout, raster);
    // The rest of the row's padding.
    std::int64_t padding = layout.rowAdvance - layout.stride;
    while (padding-- > 0 && file.Position() < file.FileSize()) file.ReadByte();
  }
}

void DecodeRows(TBufferedFile& file, TUniDIB& raster, const TBitmapLayout& layout) {
  if (RowsConverted(layout)) {
    DecodeConvertedRows(file, raster, layout);
    return;
  }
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

// What the header says: the raster's layout and where its colours and pixels lie.
struct TBitmapHeader {
  TBitmapLayout layout;
  bool windows1x = false;
  std::uint32_t headerSize = 0;  // of a "BM" file's information header
  unsigned bitCount = 0;
  std::uint32_t coloursUsed = 0;
  std::int64_t dataOffset = 0;
};

// All that ReadHeader looks at: the file header and the largest information header.
constexpr std::int32_t HeaderBytes = BMPHeaderBytes;

// The raster takes the low byte of the header's bit count; bit-field pixels become 24-bit ones.
std::uint8_t RequestedBits(const TBitmapHeader& header) {
  if (header.layout.bitFields) return 24;
  return std::uint8_t(header.bitCount);
}

// Takes the fields of a Windows 1.x or "BM" header from the first `have` bytes of a file of
// `fileSize` bytes. Anything but prDecoded: the header describes no raster that can be read.
TPictureResult ReadHeader(const std::uint8_t* bytes, std::int64_t have, std::int64_t fileSize,
                          TBitmapHeader& header) {
  if (have < 2) return prMalformed;

  TBitmapLayout& layout = header.layout;
  if (bytes[0] == 0 && bytes[1] == 0) {
    // Windows 1.x: a 10-byte header, no palette.
    if (have < 10) return prMalformed;
    if (bytes[8] != 1) return prUnsupported;
    header.windows1x = true;
    layout.width = Word(bytes + 2);
    layout.height = Word(bytes + 4);
    layout.stride = Word(bytes + 6);
    header.bitCount = bytes[9];
    header.dataOffset = 10;
  } else if (bytes[0] == 'B' && bytes[1] == 'M') {
    if (have < 18) return prMalformed;
    header.dataOffset = DWord(bytes + 10);
    header.headerSize = DWord(bytes + 14);
    if (header.headerSize != 12 && header.headerSize != 40 && header.headerSize != 64) {
      return prUnsupported;
    }
    if (have < 14 + std::int64_t{header.headerSize}) return prMalformed;
    unsigned planes = 0;
    if (header.headerSize == 12) {
      layout.width = Word(bytes + 18);
      layout.height = Word(bytes + 20);
      planes = Word(bytes + 22);
      header.bitCount = Word(bytes + 24);
    } else {
      layout.width = std::int32_t(DWord(bytes + 18));
      const std::int32_t height = std::int32_t(DWord(bytes + 22));
      layout.topDown = height < 0;
      layout.height = height < 0 ? -std::int64_t{height} : height;
      planes = Word(bytes + 26);
      header.bitCount = Word(bytes + 28);
      layout.compression = DWord(bytes + 30);
      header.coloursUsed = DWord(bytes + 46);
    }
    if (planes != 1 || layout.compression > 3) return prUnsupported;
    // In the OS/2 2.x header compression 3 is Huffman 1D, not bit fields.
    if (header.headerSize == 64 && layout.compression == 3) return prUnsupported;
    if (layout.compression == 3 && (header.bitCount == 16 || header.bitCount == 32)) {
      // The red, green and blue masks follow the 40-byte header.
      if (have < 14 + 40 + 12) return prMalformed;
      layout.bitFields = true;
      layout.red = TChannel::FromMask(DWord(bytes + 54));
      layout.green = TChannel::FromMask(DWord(bytes + 58));
      layout.blue = TChannel::FromMask(DWord(bytes + 62));
    }
    if (layout.width < 0 || header.dataOffset > fileSize) return prMalformed;
    if ((layout.compression == 1 && header.bitCount != 8) ||
        (layout.compression == 2 && header.bitCount != 4)) {
      return prMalformed;
    }
    layout.stride = (layout.width * header.bitCount + 31) / 32 * 4;
  } else {
    return prUnsupported;
  }
  if (!TUniDIB::Fits(layout.width, layout.height, RequestedBits(header))) return prMalformed;
  layout.bitCount = header.bitCount;
  layout.rowAdvance = (layout.stride + 3) / 4 * 4;
  return prDecoded;
}

// The palette: a Windows 1.x raster of 1, 4 or 8 bits the built-in one of its depth, a "BM" one
// of 8 bits or fewer its colour table, which follows the information header.
void ReadColourTable(TBufferedFile& file, const TBitmapHeader& header, TUniDIB& raster) {
  if (header.windows1x) {
    if (header.bitCount == 1) raster.SetPalette(MonoPalette());
    if (header.bitCount == 4) raster.SetPalette(Ega16Palette());
    if (header.bitCount == 8) raster.SetPalette(Default256Palette());
    file.ReadIndex = 10;
    return;
  }
  file.ReadIndex = std::int32_t(14 + header.headerSize);
  if (header.bitCount > 8) return;
  const std::int64_t entries =
      header.coloursUsed != 0 ? header.coloursUsed : std::int64_t{1} << header.bitCount;
  // Four-byte entries when a table of them ends before the pixel data, three-byte ones otherwise.
  const int entrySize = 14 + header.headerSize + 4 * entries <= header.dataOffset ? 4 : 3;
  TPalette table{};
  for (std::int64_t i = 0; i < std::min<std::int64_t>(entries, 256); ++i) {
    table[i].blue = file.ReadByte();
    table[i].green = file.ReadByte();
    table[i].red = file.ReadByte();
    if (entrySize == 4) file.ReadByte();
  }
  raster.SetPalette(table);
}

void ReadPixels(TBufferedFile& file, const TBitmapHeader& header, TUniDIB& raster) {
  // The buffer still begins at file offset 0 here.
  if (header.dataOffset < file.LastIndex) {
    file.ReadIndex = std::int32_t(header.dataOffset);
  } else {
    file.Seek(header.dataOffset);
  }
  switch (header.layout.compression) {
    case 1:
      DecodeRle8(file, raster, header.layout);
      break;
    case 2:
      DecodeRle4(file, raster, header.layout);
      break;
    default:
      DecodeRows(file, raster, header.layout);
      break;
  }
}

TPictureResult Decode(TBufferedFile& file, std::unique_ptr<TUniDIB>& raster,
                      const std::shared_ptr<TRasterMemory>& memory) {
  TBitmapHeader header;
  file.FillBuffer(HeaderBytes);
  if (const TPictureResult refused =
          ReadHeader(file.Buffer.data(), file.LastIndex + 1, file.FileSize(), header);
      refused != prDecoded) {
    return refused;
  }
  raster = std::make_unique<TUniDIB>(header.layout.width, header.layout.height,
                                     RequestedBits(header), memory);
  ReadColourTable(file, header, *raster);
  ReadPixels(file, header, *raster);
  return prDecoded;
}

}  // namespace

TPictureResult LoadBMP(const std::string& fileName, std::unique_ptr<TUniDIB>& raster) {
  return reading::RunPictureReader(fileName, raster, nullptr, Decode);
}

TPictureResult LoadBMP(const TFileStretch& bytes, std::unique_ptr<TUniDIB>& raster,
                       const std::shared_ptr<TRasterMemory>& memory) {
  return reading::RunPictureReader(bytes, raster, memory, Decode);
}

TPictureResult CheckBMPHeader(std::span<const std::uint8_t> head, std::int64_t fileSize) {
  TBitmapHeader header;
  return ReadHeader(head.data(), static_cast<std::int64_t>(std::min(head.size(), BMPHeaderBytes)),
                    fileSize, header);
}

}  // namespace tarvex
