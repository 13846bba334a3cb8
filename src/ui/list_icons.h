#pragma once

#include <QImage>
#include <QPixmap>

#include "archive/war_dir_entry.h"

namespace tarvex {

// The five 16 x 16 list icons. Pixel (0, 0) of each is its transparent colour.
QImage ListIconImage(TEntryKind kind);

// The icon drawn with every pixel of its pixel-(0, 0) colour left transparent, so that the row's
// background shows through.
QPixmap TransparentIcon(const QImage& icon);

enum class TToolImage { Open, Import, Extract, Copy, Paste, HomePage };

// The toolbar and menu images, 16 x 16 with a transparent background. The home page's globe sits
// at the bottom of a taller 16 x 20 image.
QImage ToolImage(TToolImage which);

}  // namespace tarvex
