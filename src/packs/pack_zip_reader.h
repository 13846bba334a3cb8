#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "archive/var_const.h"
#include "packs/pack_payload.h"

namespace tarvex {

// Told the share (0 to 100) of the entry's bytes extracted so far, whenever it changes. Reading
// cannot be cancelled from here.
using TZipReadReport = std::function<void(int percent)>;

enum class TZipReadResult {
  Extracted,    // the whole entry, inflated, decrypted and checked
  NotReadable,  // not a zip archive, or one whose headers cannot be read
  NoEntry,      // no entry of that exact name
  Unreadable,   // wrong password, bad CRC, wrong size, damaged data
  TooLarge,     // more bytes than `maxBytes`
};

// Extracts the entry named exactly `entryName` from the zip archive at `zipPath` into `out`,
// decrypting with `password`. The central directory is tried first; when that read fails in any
// way, the local headers are walked from the start of the file, which reads an archive whose
// central directory or end record is missing and one that was written as a stream. Only an
// entry read to its end with every check passed counts: otherwise `out` is left empty. Throws
// StreamError "Cannot open file %s" when there is no file of that name or it cannot be read.
TZipReadResult ExtractZipEntry(const std::string& zipPath, const std::string& entryName,
                               const std::string& password, TByteBuffer& out,
                               const TZipReadReport& report,
                               std::uint64_t maxBytes = MaxPackPayloadBytes);

}  // namespace tarvex
