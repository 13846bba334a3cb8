// Pixels from the input, three bytes each: the quantizer keeps at most 236 colours, keeps every
// colour of a picture with few enough, and the mapper finds the nearest palette entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "colour/color_quantizer.h"
#include "colour/palette_mapper.h"

// Packs each whole triple into an opaque pixel for the quantizer and a bare RGB value in a set,
// then checks the mapper against a brute-force search over the palette. Any broken expectation
// aborts, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint32_t> pixels;
  std::set<std::uint32_t> distinct;
  // A tail of one or two bytes is dropped, and an input below three bytes runs the quantizer on no
  // pixels.
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    const std::uint32_t rgb = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
    pixels.push_back(0xFF000000u | rgb);
    distinct.insert(rgb);
  }
  tarvex::TColorQuantizer quantizer;
  quantizer.AddPixels(pixels);
  const auto colors = quantizer.Colors();
  if (colors.size() > tarvex::MaxChosenColors) std::abort();
  if (distinct.size() <= tarvex::MaxChosenColors && colors.size() != distinct.size()) std::abort();

  const tarvex::TPalette palette = tarvex::OptimizedPalette(colors);
  tarvex::TPaletteMapper mapper(palette);
  for (std::size_t i = 0; i < pixels.size() && i < 64; ++i) {
    const std::uint32_t rgb = pixels[i] & 0xFFFFFF;
    auto distance = [&](std::size_t k) {
      const int dr = palette[k].red - static_cast<int>(rgb >> 16);
      const int dg = palette[k].green - static_cast<int>(rgb >> 8 & 0xFF);
      const int db = palette[k].blue - static_cast<int>(rgb & 0xFF);
      return dr * dr + dg * dg + db * db;
    };
    int best = distance(0);
    for (std::size_t k = 1; k < tarvex::PaletteSize; ++k) best = std::min(best, distance(k));
    const std::uint8_t index = mapper.NearestIndex(rgb);
    // Compares distances, not indices, because several entries may lie equally near and each is a
    // right answer.
    if (distance(index) != best) std::abort();
    // When every colour was kept, each pixel must be matched exactly.
    if (distinct.size() <= tarvex::MaxChosenColors && best != 0) std::abort();
  }
  return 0;
}
