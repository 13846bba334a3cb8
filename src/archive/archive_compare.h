#pragma once

#include <cstdint>
#include <vector>

#include "archive/var_const.h"

namespace tarvex {

// How an entry of the newer archive stands to the older one.
enum class TEntryDifference {
  Same,     // both have it, with the same bytes
  Changed,  // both have it, with other bytes
  Added,    // only the newer archive has it
  Removed,  // only the older archive has it
};

// The word a script sees: "same", "changed", "added", "removed".
const char* DifferenceWord(TEntryDifference difference);

struct TEntryComparison {
  TEntryDifference difference = TEntryDifference::Same;
  std::int32_t olderIndex = -1;  // into the older archive's entries; -1 for Added
  std::int32_t newerIndex = -1;  // into the newer archive's entries; -1 for Removed
  bool operator==(const TEntryComparison&) const = default;
};

struct TArchiveComparison {
  // Every entry of the newer archive in its order, then those only the older one has, in theirs.
  std::vector<TEntryComparison> entries;

  // True when any entry is not Same.
  bool Differ() const;
  // The entries of the newer archive that are Changed or Added, lowest first: those a pack of
  // the differences carries.
  std::vector<std::int32_t> ChangedOrAdded() const;
};

// Matches the entries of two open archives by their 36 name bytes, the k-th entry of a name in
// one with the k-th of that name in the other, and compares the bytes of each pair: the sizes
// first, then the bytes a chunk at a time, never a whole entry in memory. An entry whose record
// points outside its file throws StreamError "Stream read error" naming it; so does a failed read.
TArchiveComparison CompareArchives(const TVarConst& older, const TVarConst& newer);

// Whether two entries, each of an open archive, hold the same bytes. Throws as CompareArchives.
bool SameEntryBytes(const TVarConst& one, std::int32_t oneIndex, const TVarConst& other,
                    std::int32_t otherIndex);

}  // namespace tarvex
