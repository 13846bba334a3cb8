#include "colour/palette_remap.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace tarvex {

namespace {

std::uint32_t RgbOf(std::int32_t r, std::int32_t g, std::int32_t b) {
  return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b);
}

std::int32_t Clamped(std::int32_t v) {
  return std::clamp(v, 0, 255);
}

// The error carried to a pixel, from sixteenths to whole levels, its fraction dropped toward
// zero as integer diffusion does: a little of each error fades instead of adding up to noise,
// which keeps the result nearer the picture.
std::int32_t Carried(std::int32_t sixteenths) {
  return sixteenths / 16;
}

void MapNearest(TPaletteMapper& mapper, std::span<const std::uint32_t> pixels,
                std::uint8_t* indices) {
  mapper.MapPixels(pixels, indices);
}

// The nearest index of every colour met so far, one place for each of the 2^24 colours: the
// colours diffusion makes are spread too widely for the mapper's small cache. The places are
// left unwritten until first met (the system gives the memory only where they are), and a bit
// for each says which have been.
class TAllColourCache {
 public:
  explicit TAllColourCache(TPaletteMapper& mapper)
      : mapper_(mapper), index_(new std::uint8_t[ColourCount]), met_(ColourCount / 64, 0) {}

  std::uint8_t NearestIndex(std::uint32_t rgb) {
    std::uint64_t& word = met_[rgb >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (rgb & 63);
    if ((word & bit) == 0) {
      index_[rgb] = mapper_.NearestIndex(rgb);
      word |= bit;
    }
    return index_[rgb];
  }

 private:
  static constexpr std::size_t ColourCount = std::size_t{1} << 24;
  TPaletteMapper& mapper_;
  std::unique_ptr<std::uint8_t[]> index_;
  std::vector<std::uint64_t> met_;
};

// Floyd-Steinberg: 7/16 of a pixel's error to the next pixel of its row, 3/16, 5/16 and 1/16 to
// the three below it, the rows in turn from left and from right.
// `Lookup` answers the nearest index of a colour: the mapper itself, or the table of all colours.
template <typename Lookup>
void MapDithered(Lookup& cache, std::span<const TRgb> colours, std::size_t width,
                 std::span<const std::uint32_t> pixels, std::uint8_t* indices) {
  const std::size_t height = pixels.size() / width;
  // Two rows of errors, three channels each, with one spare pixel at both ends.
  std::vector<std::int32_t> current((width + 2) * 3, 0);
  std::vector<std::int32_t> next((width + 2) * 3, 0);
  for (std::size_t y = 0; y < height; ++y) {
    const bool rightward = y % 2 == 0;
    const std::uint32_t* row = pixels.data() + y * width;
    std::uint8_t* out = indices + y * width;
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t step = 0; step < width; ++step) {
      const std::size_t x = rightward ? step : width - 1 - step;
      const std::size_t at = (x + 1) * 3;
      const std::uint32_t pixel = row[x];
      const std::int32_t r =
          Clamped(static_cast<std::int32_t>(pixel >> 16 & 0xFF) + Carried(current[at]));
      const std::int32_t g =
          Clamped(static_cast<std::int32_t>(pixel >> 8 & 0xFF) + Carried(current[at + 1]));
      const std::int32_t b =
          Clamped(static_cast<std::int32_t>(pixel & 0xFF) + Carried(current[at + 2]));
      const std::uint8_t index = cache.NearestIndex(RgbOf(r, g, b));
      out[x] = index;
      const TRgb& chosen = colours[index];
      const std::int32_t error[3] = {r - chosen.red, g - chosen.green, b - chosen.blue};
      const std::size_t ahead = rightward ? at + 3 : at - 3;
      const std::size_t behind = rightward ? at - 3 : at + 3;
      for (std::size_t c = 0; c < 3; ++c) {
        current[ahead + c] += error[c] * 7;
        next[behind + c] += error[c] * 3;
        next[at + c] += error[c] * 5;
        next[ahead + c] += error[c];
      }
    }
    std::swap(current, next);
  }
}

// Whether the mapper finds every pixel's colour exactly.
bool UsesOnlyColoursOf(TPaletteMapper& mapper, std::span<const TRgb> colours,
                       std::span<const std::uint32_t> pixels) {
  std::uint32_t previous = 0;
  bool havePrevious = false;
  for (const std::uint32_t pixel : pixels) {
    const std::uint32_t rgb = pixel & 0xFFFFFF;
    if (havePrevious && rgb == previous) continue;
    const TRgb& nearest = colours[mapper.NearestIndex(rgb)];
    if (RgbOf(nearest.red, nearest.green, nearest.blue) != rgb) return false;
    previous = rgb;
    havePrevious = true;
  }
  return true;
}

}  // namespace

TPaletteMapper MapperOfColours(std::span<const TRgb> colours) {
  if (colours.empty() || colours.size() > PaletteSize) {
    throw std::invalid_argument("a palette has 1 to 256 colours");
  }
  TPalette full;
  full.fill(colours[0]);
  std::copy(colours.begin(), colours.end(), full.begin());
  return TPaletteMapper(full);
}

bool UsesOnlyPaletteColours(std::span<const TRgb> colours, std::span<const std::uint32_t> pixels) {
  TPaletteMapper mapper = MapperOfColours(colours);
  return UsesOnlyColoursOf(mapper, colours, pixels);
}

TRemappedPicture RemapToPalette(const TBmpPalette& palette, std::int32_t width,
                                std::span<const std::uint32_t> pixels, bool dither) {
  if (width <= 0 || pixels.size() % static_cast<std::size_t>(width) != 0) {
    throw std::invalid_argument("the pixels do not fill whole rows of the picture");
  }
  if (pixels.size() / static_cast<std::size_t>(width) > 0x7FFFFFFF) {
    throw std::invalid_argument("the picture has too many rows");
  }
  TPaletteMapper mapper = MapperOfColours(palette.colours);
  TRemappedPicture picture;
  picture.width = width;
  picture.height = static_cast<std::int32_t>(pixels.size() / static_cast<std::size_t>(width));
  picture.palette = palette;
  picture.pixels.resize(pixels.size());
  // Where every colour is the palette's own, diffusion would carry no error: the nearest colours
  // are the result, found faster.
  if (dither && !UsesOnlyColoursOf(mapper, palette.colours, pixels)) {
    // The table of all colours pays for its 18 MB only on a picture of many pixels.
    constexpr std::size_t ManyPixels = std::size_t{1} << 18;
    if (pixels.size() >= ManyPixels) {
      TAllColourCache cache(mapper);
      MapDithered(cache, palette.colours, static_cast<std::size_t>(width), pixels,
                  picture.pixels.data());
    } else {
      MapDithered(mapper, palette.colours, static_cast<std::size_t>(width), pixels,
                  picture.pixels.data());
    }
  } else {
    MapNearest(mapper, pixels, picture.pixels.data());
  }
  return picture;
}

}  // namespace tarvex
