/*
 * Lays out a pack's payload in memory and reads it back record by record. A build calls
 * BeginPackPayload, then AppendPackRecord for each entry, then FinishPackPayload, which fills in
 * the count once it is known. The reader walks a memory span or an open file with one shared
 * position, and Fetch hides the difference between the two. Next checks each length against what
 * is left before it moves on.
 */
#include "packs/pack_payload.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "support/le_bytes.h"
#include "support/stream_error.h"

namespace tarvex {

void BeginPackPayload(TByteBuffer& payload) {
  payload.clear();
  payload.resize(PackRecordCountSize, 0);
}

// On a fresh payload a Size of 10 gives 2 + 48 + 10 = 60 bytes and returns the last 10. The span
// points into `payload`, so fill it before the next append, which may move the buffer.
std::span<std::uint8_t> AppendPackRecord(TByteBuffer& payload, const TWarDirEntry& record) {
  if (record.Size <= 0) throw std::invalid_argument("a pack record needs a positive Size");
  const auto bytes = record.ToBytes();
  payload.insert(payload.end(), bytes.begin(), bytes.end());
  const std::size_t start = payload.size();
  payload.resize(start + static_cast<std::size_t>(record.Size));
  return std::span<std::uint8_t>(payload).subspan(start);
}

void FinishPackPayload(TByteBuffer& payload, std::uint16_t recordCount) {
  if (payload.size() < PackRecordCountSize) payload.resize(PackRecordCountSize, 0);
  StoreU16(payload.data(), recordCount);
}

TPackPayloadReader::TPackPayloadReader(std::span<const std::uint8_t> payload)
    : payload_(payload), size_(payload.size()) {
  if (size_ >= PackRecordCountSize) {
    recordCount_ = static_cast<std::uint16_t>(payload_[0] | payload_[1] << 8);
    position_ = PackRecordCountSize;
  }
}

TPackPayloadReader::TPackPayloadReader(const platform::TFile& file, std::uint64_t size)
    : file_(&file), size_(size) {
  if (size_ >= PackRecordCountSize) {
    std::array<std::uint8_t, PackRecordCountSize> count{};
    // Fetch reads at position_, still 0 here, so the position moves past the count only
    // afterwards.
    Fetch(count.data(), count.size());
    recordCount_ = static_cast<std::uint16_t>(count[0] | count[1] << 8);
    position_ = PackRecordCountSize;
  }
}

void TPackPayloadReader::Fetch(std::uint8_t* to, std::size_t count) const {
  if (!file_) {
    std::copy_n(payload_.data() + position_, count, to);
    return;
  }
  const std::optional<std::size_t> got = file_->ReadAt(to, count, position_);
  if (!got || *got != count) throw StreamError::ReadFailed();
}

TPayloadStep TPackPayloadReader::Next(TPackRecord& out) {
  while (recordsRead_ < recordCount_) {
    // Cannot wrap: position_ moves only after the checks below, so it stays within size_.
    const std::uint64_t left = size_ - position_;
    if (left < WarRecordSize) return TPayloadStep::Damaged;
    std::array<std::uint8_t, WarRecordSize> bytes{};
    Fetch(bytes.data(), bytes.size());
    const TWarDirEntry record = TWarDirEntry::FromBytes(bytes.data());
    if (record.Size < 0) return TPayloadStep::Damaged;
    const auto size = static_cast<std::uint64_t>(record.Size);
    // With 60 bytes left, 12 remain after the record, so a Size of 13 is damage. Nothing has moved
    // yet, so another call gives Damaged again.
    if (left - WarRecordSize < size) return TPayloadStep::Damaged;
    const std::uint64_t start = position_ + WarRecordSize;
    position_ = start + size;
    ++recordsRead_;
    if (size == 0) continue;
    out.record = record;
    if (file_) {
      out.bytes = {};
      out.stretch = TFileStretch{file_, start, size};
    } else {
      out.bytes = payload_.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(size));
      out.stretch.reset();
    }
    return TPayloadStep::Record;
  }
  return TPayloadStep::End;
}

}  // namespace tarvex
