#pragma once

#include <cstddef>
#include <vector>

#include "archive/archive_builder.h"

namespace tarvex::bench {

// Entries that look like a game's data: 8-bit bitmaps of tiles and sprites, run-length coded
// pictures, 16-bit sound and unit tables, about `totalBytes` in all, the same on every run.
std::vector<TNewEntry> GameLikeEntries(std::size_t totalBytes);

}  // namespace tarvex::bench
