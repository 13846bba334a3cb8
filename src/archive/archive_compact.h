#pragma once

#include <cstdint>
#include <string>

#include "archive/var_const.h"
#include "support/file_io.h"

namespace tarvex {

struct TCompactResult {
  std::int64_t sizeBefore = 0;
  std::int64_t sizeAfter = 0;
};

// Writes a copy of the open archive to `newPath` without the bytes no entry uses: the same
// records (as the file holds them) in the same order, each entry's bytes laid out after the table
// in table order, twins (the same Offset and Size) kept as one copy, an entry of no bytes placed
// where the next would go. The copy is written to a temporary file beside `newPath`, made durable
// and renamed over it only when complete. Throws StreamError: "Cannot create file %s" when
// `newPath` is the archive itself, is held by another opener of ours, or cannot be written; with
// the reason when an entry cannot be read whole, the copy would not fit an archive, or the
// directory has records the table could not hold (nothing is written then).
// With `existing` Keep a file already at `newPath` is left as it is (TFileExists); with
// `planOnly` everything but the writing is done: the checks, the target's among them, and the
// sizes, and nothing is made.
struct TCompactRun {
  TExisting existing = TExisting::Replace;
  bool planOnly = false;
};
TCompactResult CompactArchive(const TVarConst& state, const std::string& newPath,
                              TCompactRun run = {});

}  // namespace tarvex
