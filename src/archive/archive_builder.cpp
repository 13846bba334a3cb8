/*
 * Lays out an archive in memory in two passes over the entries: the first writes records with
 * offsets computed from the sizes, the second appends the bytes in the same order, which is what
 * makes those offsets true.
 */
#include "archive/archive_builder.h"

#include <algorithm>
#include <stdexcept>

namespace tarvex {

std::vector<std::uint8_t> BuildWarArchive(const std::vector<TNewEntry>& entries) {
  const std::size_t directoryBytes = (entries.size() + 1) * WarRecordSize;
  std::size_t total = directoryBytes;
  for (const auto& entry : entries) total += entry.bytes.size();
  // Checked before any record is made, so that the narrowing casts of sizes and offsets below stay
  // in range.
  if (total > static_cast<std::size_t>(MaxArchiveBytes) || entries.size() >= MaxWarEntries) {
    throw std::length_error("too many bytes or entries for one archive");
  }
  std::vector<std::uint8_t> archive(directoryBytes);
  // With 48-byte records, two entries of 10 and 5 bytes get offsets 144 and 154; an empty entry
  // shares its offset with the next.
  std::size_t offset = directoryBytes;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    TWarDirEntry record;
    record.SetName(entries[i].name);
    record.Size = static_cast<std::int32_t>(entries[i].bytes.size());
    record.Offset = static_cast<std::int32_t>(offset);
    const auto bytes = record.ToBytes();
    std::copy(bytes.begin(), bytes.end(),
              archive.begin() + static_cast<std::ptrdiff_t>(i * WarRecordSize));
    offset += entries[i].bytes.size();
  }
  TWarDirEntry end;
  end.Offset = static_cast<std::int32_t>(MaxArchiveBytes);
  end.Size = static_cast<std::int32_t>(MaxArchiveBytes);
  const auto endBytes = end.ToBytes();
  std::copy(endBytes.begin(), endBytes.end(),
            archive.begin() + static_cast<std::ptrdiff_t>(entries.size() * WarRecordSize));
  for (const auto& entry : entries)
    archive.insert(archive.end(), entry.bytes.begin(), entry.bytes.end());
  return archive;
}

}  // namespace tarvex
