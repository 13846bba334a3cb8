#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/front_end.h"
#include "archive/var_const.h"
#include "support/file_copy.h"

namespace tarvex {

// The one write path: new bytes for entries, gathered and written as one transaction
// (archive/journal.h), so that a failure or a crash at any point leaves all of them with their old
// bytes or all with their new ones.
//
// Add decides about one entry as the user meets it: in place when the bytes fit, appended at the
// end of the archive otherwise, after the question "Do you want to continue?" and a free-space
// test; bytes that would land on the directory records are refused, and bytes that fit but would
// also change another entry (one that is not an exact twin) are appended instead, after the same
// question. Each Add sees the entries added before it as written. Flush writes every entry added
// and says "DONE! ..." for each. The bytes given to Add must stay as they are until the Flush.
class TEntryWrites {
 public:
  TEntryWrites(TVarConst& state, TFrontEnd& frontEnd);
  TEntryWrites(const TEntryWrites&) = delete;
  TEntryWrites& operator=(const TEntryWrites&) = delete;

  // True when the entry will be written; false when it was declined or refused, which leaves
  // nothing of it pending.
  bool Add(std::uint16_t index, std::span<const std::uint8_t> bytes);
  // The same with the bytes a stretch of another open file, copied without passing through
  // memory.
  bool Add(std::uint16_t index, const TFileStretch& bytes);

  std::size_t Pending() const { return planned_.size(); }
  std::uint64_t PendingBytes() const { return pendingBytes_; }

  // Writes the pending entries, if any, and forgets them. Throws StreamError when a write fails;
  // the pending entries then keep their old bytes.
  void Flush();

 private:
  struct TPlanned {
    std::uint16_t index;
    std::span<const std::uint8_t> held;
    std::optional<TFileStretch> stretch;
    bool append;
    TWarDirEntry before;
    TWarDirEntry after;
  };

  bool Plan(TPlanned entry, std::int64_t count);
  bool SharesBytes(std::uint16_t index, std::int64_t offset, std::int64_t length) const;
  void WriteBytes(const TPlanned& entry, std::int64_t offset);

  TVarConst& state_;
  TFrontEnd& frontEnd_;
  // The records as they stand with the pending entries written.
  std::vector<TWarDirEntry> records_;
  std::vector<TPlanned> planned_;
  std::uint64_t pendingBytes_ = 0;
  std::uint64_t appendedBytes_ = 0;
  std::optional<std::int64_t> end_;  // the archive's end with the pending appends
};

}  // namespace tarvex
