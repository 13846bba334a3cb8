#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/war_dir_entry.h"

namespace tarvex {

struct TNewEntry {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// The bytes of a new archive: one record per entry, then a record that ends the directory
// (its Offset and Size lie past the end of the file), then the entries' bytes in order.
std::vector<std::uint8_t> BuildWarArchive(const std::vector<TNewEntry>& entries);

}  // namespace tarvex
