// The form of a picture told from fuzzed header bytes of each format: it reads only the bytes it
// is given and tells a bit count and palette that fit together.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/picture_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const tarvex::TPictureFormat& format : tarvex::PictureFormats()) {
    // A copy of exactly the bytes handed over, so that the sanitizer sees any read past them.
    const std::vector<std::uint8_t> head(data, data + std::min(size, format.headerBytes));
    const auto form = tarvex::PictureFormOf(format.kind, head);
    if (!form) continue;
    if (form->paletteColours < 0 || form->paletteColours > 256) std::abort();
    if (form->paletteColours > 0 && (form->bitsPerPixel < 1 || form->bitsPerPixel > 8)) {
      std::abort();
    }
  }
  return 0;
}
