/*
 * Unpacks one raster row into a plain byte layout: RowIndices gives palette indices, RowRgb gives
 * colours. Both choose the unpacking by bit depth and write to a buffer that the caller has sized.
 */
#include "imaging/raster_rows.h"

#include <cstring>

namespace tarvex {

void RowIndices(const TUniDIB& raster, std::int32_t y, std::uint8_t* out) {
  const std::uint8_t* row = raster.Row(y);
  const std::int32_t width = raster.Width();
  switch (raster.BitCount()) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      for (std::int32_t x = 0; x < width; ++x) out[x] = (row[x / 8] >> (7 - x % 8)) & 1;
      break;
    case 4:
      for (std::int32_t x = 0; x < width; ++x)
        out[x] = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15;
      break;
    default:
      // One byte per pixel already, which holds for 8 bits only; deeper rasters belong to RowRgb.
      std::memcpy(out, row, std::size_t(width));
      break;
  }
}

namespace {

// Repeating the top bits at the bottom spreads 0-31 over the full range: 31 gives 255 and 16 gives
// 132, where a bare shift would stop at 248.
inline std::uint8_t Widen5(unsigned v) {
  return std::uint8_t((v << 3) | (v >> 2));
}

}  // namespace

void RowRgb(const TUniDIB& raster, std::int32_t y, std::uint8_t* out) {
  const std::uint8_t* row = raster.Row(y);
  const std::int32_t width = raster.Width();
  switch (raster.BitCount()) {
    case 16:
      for (std::int32_t x = 0; x < width; ++x, out += 3) {
        // The low byte comes first; red is in bits 10-14, so 0x7C00 is pure red.
        const unsigned word = unsigned(row[2 * x]) | unsigned(row[2 * x + 1]) << 8;
        out[0] = Widen5((word >> 10) & 31);
        out[1] = Widen5((word >> 5) & 31);
        out[2] = Widen5(word & 31);
      }
      break;
    case 24:
    case 32: {
      const int step = raster.BitCount() / 8;
      // The step is 3 or 4 bytes, which passes over the unused fourth byte of a 32-bit pixel.
      for (std::int32_t x = 0; x < width; ++x, out += 3, row += step) {
        out[0] = row[2];
        out[1] = row[1];
        out[2] = row[0];
      }
      break;
    }
    default: {
      // An index of 1, 4 or 8 bits stays below the 2, 16 or 256 colours that a raster of that
      // depth has.
      const auto palette = raster.Palette();
      for (std::int32_t x = 0; x < width; ++x, out += 3) {
        const std::uint8_t index =
            raster.BitCount() == 8   ? row[x]
            : raster.BitCount() == 4 ? std::uint8_t(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15)
                                     : std::uint8_t((row[x / 8] >> (7 - x % 8)) & 1);
        const TRgb& colour = palette[index];
        out[0] = colour.red;
        out[1] = colour.green;
        out[2] = colour.blue;
      }
      break;
    }
  }
}

}  // namespace tarvex
