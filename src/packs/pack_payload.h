#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "archive/var_const.h"
#include "archive/war_dir_entry.h"
#include "platform/platform.h"
#include "support/file_copy.h"

namespace tarvex {

// A pack's "DATA": a 16-bit RecordCount, then each record's 48 bytes directly followed by its
// entry's Size bytes; little-endian, nothing before or after.
inline constexpr std::size_t PackRecordCountSize = 2;

// A payload built from one archive holds at most its 3000 records and the archive's
// 2,147,483,647 bytes. Neither the builder nor the reader accepts a longer one.
inline constexpr std::uint64_t MaxPackPayloadBytes =
    PackRecordCountSize + static_cast<std::uint64_t>(MaxWarEntries - 1) * WarRecordSize +
    static_cast<std::uint64_t>(MaxArchiveBytes);

// Empties `payload` and puts the RecordCount placeholder in front.
void BeginPackPayload(TByteBuffer& payload);

// Appends the record's 48 bytes and room for its Size bytes; returns that room, to be filled with
// the entry's bytes. `record.Size` must be greater than zero.
std::span<std::uint8_t> AppendPackRecord(TByteBuffer& payload, const TWarDirEntry& record);

// Writes `recordCount` into the placeholder.
void FinishPackPayload(TByteBuffer& payload, std::uint16_t recordCount);

struct TPackRecord {
  TWarDirEntry record;
  // The entry's bytes: in memory for a payload in memory, else a stretch of the payload's file.
  std::span<const std::uint8_t> bytes;
  std::optional<TFileStretch> stretch;
};

enum class TPayloadStep {
  Record,   // `Next` filled in a record and its bytes
  End,      // all RecordCount records have been read
  Damaged,  // the payload ends inside a record or its bytes, or a record's Size is negative
};

// Reads a payload record by record. A payload shorter than 2 bytes has no records. A record of
// Size 0 carries no bytes and is passed over: applying it would empty an entry, which no pack
// that the builder makes asks for.
class TPackPayloadReader {
 public:
  explicit TPackPayloadReader(std::span<const std::uint8_t> payload);
  // The payload as the first `size` bytes of `file`, which must stay open while it is read.
  // Throws StreamError "Stream read error" when the file cannot be read.
  TPackPayloadReader(const platform::TFile& file, std::uint64_t size);

  std::uint16_t RecordCount() const { return recordCount_; }
  // Records taken so far, the passed-over ones included; at Damaged, the number of the record
  // that was cut short minus one.
  std::uint16_t RecordsRead() const { return recordsRead_; }

  TPayloadStep Next(TPackRecord& out);

 private:
  // `count` bytes at `position_`, which the payload has.
  void Fetch(std::uint8_t* to, std::size_t count) const;

  std::span<const std::uint8_t> payload_;
  const platform::TFile* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  std::uint16_t recordCount_ = 0;
  std::uint16_t recordsRead_ = 0;
};

}  // namespace tarvex
