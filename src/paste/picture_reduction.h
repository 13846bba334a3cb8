#pragma once

#include <QImage>

#include "colour/optimized_palette.h"
#include "colour/palette_remap.h"

namespace tarvex {

// The picture reduced to the optimized palette: the static colours in entries 0-9 and 246-255,
// the colours octree quantization chooses (8 significant bits per channel, at most 236) from
// entry 10, and every pixel the nearest palette colour, without dithering. Alpha is ignored.
TIndexedPicture ReduceToOptimizedPalette(const QImage& picture);

// The picture mapped onto a given palette (see RemapToPalette), which the result carries byte for
// byte. Alpha is ignored. A null picture gives an empty one.
TRemappedPicture RemapToBmpPalette(const QImage& picture, const TBmpPalette& palette, bool dither);

// Whether every pixel of the picture has one of the palette's colours exactly (alpha ignored).
bool PictureInPalette(const QImage& picture, const TBmpPalette& palette);

// The remapped picture as a QImage of Format_Indexed8 with its palette as colour table.
QImage IndexedToQImage(const TRemappedPicture& picture);

// The indexed picture as a QImage of Format_Indexed8 with its palette as colour table.
QImage IndexedToQImage(const TIndexedPicture& picture);

}  // namespace tarvex
