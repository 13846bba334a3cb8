/*
 * Reads pixel depth, palette size and compression from a picture's first bytes without decoding
 * pixels. PictureFormOf hands the bytes to the BMP or the PCX parser, and each checks the length
 * of the span before it reads a field. The depth is passed on as found, so a returned form does
 * not promise that the picture can be decoded.
 */
#include "imaging/picture_form.h"

namespace tarvex {

namespace {

// Low byte first. The caller must have checked that bytes[at + 1] exists.
std::uint32_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8;
}

std::uint32_t DWord(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Word(bytes, at) | Word(bytes, at + 2) << 16;
}

// 4 bits give 16 colours and 8 give 256; 0 or more than 8 bits give 0, meaning no palette.
int ColoursOfDepth(std::uint32_t bits) {
  return bits >= 1 && bits <= 8 ? 1 << bits : 0;
}

std::optional<TPictureForm> BitmapForm(std::span<const std::uint8_t> head) {
  TPictureForm form;
  if (head.size() >= 10 && head[0] == 0 && head[1] == 0) {
    // Windows 1.x: no palette of its own, the built-in one of its depth.
    form.bitsPerPixel = head[9];
    form.paletteColours = ColoursOfDepth(head[9]);
    return form;
  }
  if (head.size() < 18 || head[0] != 'B' || head[1] != 'M') return std::nullopt;
  // The header's own size selects the layout: the depth lies at byte 24 after a 12-byte header's
  // start, at 28 for the longer ones.
  const std::uint32_t headerSize = DWord(head, 14);
  if (headerSize == 12) {
    if (head.size() < 26) return std::nullopt;
    form.bitsPerPixel = static_cast<int>(Word(head, 24));
    form.paletteColours = ColoursOfDepth(Word(head, 24));
    return form;
  }
  // 50 bytes, because the colour count read below occupies bytes 46 to 49.
  if ((headerSize != 40 && headerSize != 64) || head.size() < 50) return std::nullopt;
  const std::uint32_t bits = Word(head, 28);
  form.bitsPerPixel = static_cast<int>(bits);
  switch (DWord(head, 30)) {
    case 0:
      break;
    case 1:
      form.compression = TPictureCompression::Rle8;
      break;
    case 2:
      form.compression = TPictureCompression::Rle4;
      break;
    case 3:
      // The 64-byte OS/2 header gives the value 3 another meaning than colour masks.
      if (headerSize == 64) return std::nullopt;
      form.compression = TPictureCompression::BitFields;
      break;
    default:
      return std::nullopt;
  }
  const int ofDepth = ColoursOfDepth(bits);
  // At 8 bits a count of 16 gives 16 colours, while 0 or 300 gives 256. At 24 bits ofDepth is 0,
  // so the count is ignored.
  const std::uint32_t used = DWord(head, 46);
  form.paletteColours =
      used > 0 && used < std::uint32_t(ofDepth) ? static_cast<int>(used) : ofDepth;
  return form;
}

std::optional<TPictureForm> PcxForm(std::span<const std::uint8_t> head) {
  if (head.size() < 66 || head[0] != 10) return std::nullopt;
  TPictureForm form;
  // Bits per plane times planes: 1 x 4 is a 16-colour picture, 8 x 3 a 24-bit one without a
  // palette.
  const int bits = head[3] * head[65];
  form.bitsPerPixel = bits;
  form.compression = head[2] == 1 ? TPictureCompression::Rle : TPictureCompression::None;
  // Eight bits of one plane take the palette at the end of the file; fewer bits the header's
  // 16-entry colour map or the built-in palette of their depth.
  form.paletteColours =
      bits == 8 && head[65] == 1 ? 256 : ColoursOfDepth(static_cast<std::uint32_t>(bits));
  if (bits < 1 || bits > 8) form.paletteColours = 0;
  return form;
}

}  // namespace

std::optional<TPictureForm> PictureFormOf(TPictureKind kind, std::span<const std::uint8_t> head) {
  return kind == TPictureKind::Bmp ? BitmapForm(head) : PcxForm(head);
}

}  // namespace tarvex
