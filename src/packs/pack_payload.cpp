#include "packs/pack_payload.h"

#include <stdexcept>

#include "support/le_bytes.h"

namespace tarvex {

void BeginPackPayload(TByteBuffer& payload) {
  payload.clear();
  payload.resize(PackRecordCountSize, 0);
}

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

TPackPayloadReader::TPackPayloadReader(std::span<const std::uint8_t> payload) : payload_(payload) {
  if (payload_.size() >= PackRecordCountSize) {
    recordCount_ = static_cast<std::uint16_t>(payload_[0] | payload_[1] << 8);
    position_ = PackRecordCountSize;
  }
}

TPayloadStep TPackPayloadReader::Next(TPackRecord& out) {
  while (recordsRead_ < recordCount_) {
    const std::size_t left = payload_.size() - position_;
    if (left < WarRecordSize) return TPayloadStep::Damaged;
    const TWarDirEntry record = TWarDirEntry::FromBytes(payload_.data() + position_);
    if (record.Size < 0) return TPayloadStep::Damaged;
    const auto size = static_cast<std::size_t>(record.Size);
    if (left - WarRecordSize < size) return TPayloadStep::Damaged;
    const std::size_t start = position_ + WarRecordSize;
    position_ = start + size;
    ++recordsRead_;
    if (size == 0) continue;
    out.record = record;
    out.bytes = payload_.subspan(start, size);
    return TPayloadStep::Record;
  }
  return TPayloadStep::End;
}

}  // namespace tarvex
