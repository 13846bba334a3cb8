#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_builder.h"
#include "archive/war_dir_entry.h"

namespace tarvex::testing {

// Writes an archive of these entries to `path` (see BuildWarArchive).
void WriteArchive(const std::string& path, const std::vector<TNewEntry>& entries);

// Directory records as raw bytes, for archives whose records no builder would write.
std::vector<std::uint8_t> RawRecord(const std::string& name, std::int32_t size, std::int32_t offset,
                                    std::uint16_t textFlag = 0);

// Reads record `index` straight from the file.
TWarDirEntry RecordInFile(const std::string& path, int index);

// An archive of `records` entries "E0.DAT", "E1.DAT"..., one byte each, however many: for
// directories longer than the table holds, which no builder writes.
std::vector<std::uint8_t> LongDirectoryArchive(std::size_t records);

}  // namespace tarvex::testing

#include "archive/var_const.h"

namespace tarvex::testing {

bool WorkFileExists(const TVarConst& state);

// The bytes of the file at `path` as they stand. Where `state` holds it open on Windows, which
// lets no other opener in while it is held, they are read through the holder's own handle.
std::vector<std::uint8_t> ArchiveBytes(const TVarConst& state, const std::string& path);
// Record `index` of the file at `path`, read the same way.
TWarDirEntry RecordInFile(const TVarConst& state, const std::string& path, int index);
void RemoveWorkFile(const TVarConst& state);

}  // namespace tarvex::testing
