#pragma once

#include <vector>

#include "archive/archive_builder.h"

namespace tarvex {

// The entries of the demo archive: pictures, texts, a sound and a data entry, all made here.
std::vector<TNewEntry> DemoEntries();

}  // namespace tarvex
