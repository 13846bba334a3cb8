/*
 * Encodes a raster as a PNG in memory through libpng. EncodeRasterPng owns the buffers and Encode
 * makes the libpng calls, whose errors jump back to the setjmp there.
 */
#include "imaging/raster_png.h"

#include <png.h>

#include <csetjmp>

#include "imaging/raster_rows.h"

namespace tarvex {

namespace {

// The io pointer is the output vector that Encode registers with png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Given although there is nothing to flush: without one libpng falls back on a default that treats
// the io pointer as a FILE*.
void Flush(png_structp) {}

// libpng leaves by longjmp on failure, so nothing here may need a destructor: the caller owns
// the output and the row buffer.
bool Encode(const TUniDIB& raster, std::vector<std::uint8_t>& png, std::uint8_t* rgbRow,
            png_color* palette) {
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer == nullptr) return false;
  png_infop info = png_create_info_struct(writer);
  // setjmp first returns 0; a later libpng error returns here with another value, and both
  // structures are freed.
  if (info == nullptr || setjmp(png_jmpbuf(writer))) {
    png_destroy_write_struct(&writer, &info);
    return false;
  }
  png_set_write_fn(writer, &png, AppendBytes, Flush);
  const bool indexed = raster.HasPalette();
  png_set_IHDR(writer, info, png_uint_32(raster.Width()), png_uint_32(raster.Height()),
               indexed ? raster.BitCount() : 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) {
    for (int i = 0; i < raster.NumColors(); ++i) {
      const TRgb& entry = raster.PaletteEntry(i);
      palette[i] = {entry.red, entry.green, entry.blue};
    }
    png_set_PLTE(writer, info, palette, raster.NumColors());
  }
  png_write_info(writer, info);
  // Raster row 0 is the bottom line, so counting down writes the top line first.
  for (std::int32_t line = raster.Height() - 1; line >= 0; --line) {
    if (indexed) {
      // PNG packs 1 and 4-bit pixels as the raster does, leftmost in the high bits.
      png_write_row(writer, raster.Row(line));
    } else {
      RowRgb(raster, line, rgbRow);
      png_write_row(writer, rgbRow);
    }
  }
  png_write_end(writer, info);
  png_destroy_write_struct(&writer, &info);
  return true;
}

}  // namespace

// After a failure `png` may hold the part written so far.
bool EncodeRasterPng(const TUniDIB& raster, std::vector<std::uint8_t>& png) {
  png.clear();
  // Stays empty for a raster with a palette, whose rows go to libpng directly.
  std::vector<std::uint8_t> rgbRow(raster.HasPalette() ? 0 : std::size_t(raster.Width()) * 3);
  std::vector<png_color> palette(256);
  return Encode(raster, png, rgbRow.data(), palette.data());
}

}  // namespace tarvex
