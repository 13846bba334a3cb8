// Compares two fuzzed archives, and each with itself. Every entry of the newer one is told once,
// in its order, then the removed ones; a pair told the same holds the same bytes, a changed pair
// other bytes; an archive is the same as itself. An entry outside its file may end a comparison
// with StreamError, nothing else.
// Input: the length of the first archive (2 bytes), its bytes, then the second archive.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "archive/archive_compare.h"
#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace {

using tarvex::TEntryDifference;
using tarvex::TVarConst;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::uint8_t> BytesOf(TVarConst& state, std::int32_t index) {
  tarvex::ReadEntry(state, index);
  return state.EntryBuffer;
}

void CheckComparison(TVarConst& older, TVarConst& newer) {
  tarvex::TArchiveComparison comparison;
  try {
    comparison = tarvex::CompareArchives(older, newer);
  } catch (const tarvex::StreamError&) {
    return;
  }
  std::int32_t next = 0;
  std::vector<bool> olderSeen(static_cast<std::size_t>(older.EntryCount), false);
  for (const tarvex::TEntryComparison& entry : comparison.entries) {
    if (entry.difference == TEntryDifference::Removed) {
      Check(next == newer.EntryCount && entry.newerIndex == -1);
    } else {
      Check(entry.newerIndex == next++);
    }
    if (entry.difference == TEntryDifference::Added) {
      Check(entry.olderIndex == -1);
      continue;
    }
    Check(entry.olderIndex >= 0 && entry.olderIndex < older.EntryCount);
    Check(!olderSeen[static_cast<std::size_t>(entry.olderIndex)]);
    olderSeen[static_cast<std::size_t>(entry.olderIndex)] = true;
    if (entry.difference == TEntryDifference::Removed) continue;
    Check(older.WarEntries[static_cast<std::size_t>(entry.olderIndex)].Name ==
          newer.WarEntries[static_cast<std::size_t>(entry.newerIndex)].Name);
    const bool same = BytesOf(older, entry.olderIndex) == BytesOf(newer, entry.newerIndex);
    Check(same == (entry.difference == TEntryDifference::Same));
  }
  Check(next == newer.EntryCount);
  for (const bool seen : olderSeen) Check(seen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t first = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
  const std::string folder = tarvex::fuzzing::ScratchFolder();
  const std::string olderPath = folder + "/WAROLD.DIR";
  const std::string newerPath = folder + "/WARNEW.DIR";
  tarvex::WriteWholeFile(olderPath, {data + 2, first});
  tarvex::WriteWholeFile(newerPath, {data + 2 + first, size - 2 - first});
  tarvex::TQuietFrontEnd frontEnd(true);
  TVarConst older(folder);
  TVarConst newer(folder);
  tarvex::OpenWarDIR(older, frontEnd, olderPath, tarvex::TOpenMode::ReadOnly);
  tarvex::OpenWarDIR(newer, frontEnd, newerPath, tarvex::TOpenMode::ReadOnly);
  Check(older.WarStream && newer.WarStream);
  CheckComparison(older, newer);
  CheckComparison(newer, older);
  try {
    Check(!tarvex::CompareArchives(older, older).Differ());
  } catch (const tarvex::StreamError&) {
  }
  return 0;
}
