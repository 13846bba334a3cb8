#pragma once

#include <QImage>

namespace tarvex {

inline constexpr int TitleArtworkWidth = 347;
inline constexpr int TitleArtworkHeight = 239;

// The product's title picture of the About box, painted here: a night sky over rows of archive
// records, with the product's name.
QImage TitleArtwork();

}  // namespace tarvex
