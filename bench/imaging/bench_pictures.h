#pragma once

// Game-like test pictures for the reader benchmarks, and the encoders that store them as BMP and
// PCX files.

#include <cstdint>
#include <vector>

namespace tarvex::bench {

using TBytes = std::vector<std::uint8_t>;

// A tile-based scene of `size` x `size` palette indices, top line first: sky bands, brick walls,
// dithered grass, flat panels and noisy sprites, so runs of every length occur. `colours` is 16
// or 256.
TBytes GameArt(int size, int colours);

// A 256-entry palette as red, green, blue triples.
TBytes ArtPalette();

TBytes EncodeBmp8(const TBytes& art, int size, bool rle);
TBytes EncodeBmp4Rle(const TBytes& art, int size);
TBytes EncodeBmp24(const TBytes& art, int size);
TBytes EncodePcx8(const TBytes& art, int size);
TBytes EncodePcx24(const TBytes& art, int size);
TBytes EncodePcxEga(const TBytes& art, int size);

}  // namespace tarvex::bench
