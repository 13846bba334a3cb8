#pragma once

#include <QImage>

#include "colour/optimized_palette.h"

namespace tarvex {

// The picture reduced to the optimized palette: the static colours in entries 0-9 and 246-255,
// the colours octree quantization chooses (8 significant bits per channel, at most 236) from
// entry 10, and every pixel the nearest palette colour, without dithering. Alpha is ignored.
TIndexedPicture ReduceToOptimizedPalette(const QImage& picture);

// The indexed picture as a QImage of Format_Indexed8 with its palette as colour table.
QImage IndexedToQImage(const TIndexedPicture& picture);

}  // namespace tarvex
