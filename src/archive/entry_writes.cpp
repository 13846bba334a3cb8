/*
 * Plans replacements of entry bytes and writes them to the archive as one transaction. Each Add
 * goes through Plan, which chooses between writing in place and appending, asks the user before an
 * append, and notes the result in records_, a private copy of the directory. The archive is not
 * written until Flush, which puts down appended bytes first, then records and in-place bytes,
 * commits, and at last updates the shared WarEntries and tells the front end. An Add that returns
 * false leaves earlier plans as they were, so they can still be flushed.
 */
#include "archive/entry_writes.h"

#include "archive/journal.h"
#include "archive/open_archive.h"
#include "archive/undo_history.h"
#include "support/formatting.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

// Ranges are half-open: [0, 10) and [10, 15) touch without overlapping, and an empty range
// overlaps nothing.
bool Overlaps(const TByteRange& a, const TByteRange& b) {
  return a.length > 0 && b.length > 0 && a.offset < b.offset + b.length &&
         b.offset < a.offset + a.length;
}

TByteRange RecordRange(std::uint16_t index) {
  return {static_cast<std::int64_t>(index) * static_cast<std::int64_t>(WarRecordSize),
          static_cast<std::int64_t>(WarRecordSize)};
}

}  // namespace

TEntryWrites::TEntryWrites(TVarConst& state, TFrontEnd& frontEnd)
    : state_(state), frontEnd_(frontEnd) {
  // A negative EntryCount gives an empty copy, and Plan then throws for every index.
  const auto count = static_cast<std::size_t>(std::max(state.EntryCount, 0));
  records_.assign(state.WarEntries.begin(),
                  state.WarEntries.begin() +
                      static_cast<std::ptrdiff_t>(std::min(count, state.WarEntries.size())));
}

bool TEntryWrites::Add(std::uint16_t index, std::span<const std::uint8_t> bytes) {
  return Plan({index, bytes, std::nullopt, false, {}, {}}, static_cast<std::int64_t>(bytes.size()));
}

bool TEntryWrites::Add(std::uint16_t index, const TFileStretch& bytes) {
  if (bytes.count > static_cast<std::uint64_t>(MaxArchiveBytes)) throw StreamError::WriteFailed();
  return Plan({index, {}, bytes, false, {}, {}}, static_cast<std::int64_t>(bytes.count));
}

// Whether writing [offset, offset + length) in place would also change an entry other than
// `index`. A twin (the same Offset and Size) changes with it: the two are one entry under two
// names.
bool TEntryWrites::SharesBytes(std::uint16_t index, std::int64_t offset,
                               std::int64_t length) const {
  // records_ includes the changes planned so far, so overlap is judged by where earlier Adds will
  // leave the entries. Writing 40 bytes at 100 reaches into an entry at 130; writing 30 does not.
  const TWarDirEntry& own = records_[index];
  for (std::size_t other = 0; other < records_.size(); ++other) {
    if (other == index) continue;
    const TWarDirEntry& record = records_[other];
    if (record.Offset == own.Offset && record.Size == own.Size) continue;
    if (Overlaps({offset, length}, {record.Offset, record.Size})) return true;
  }
  return false;
}

bool TEntryWrites::Plan(TPlanned entry, std::int64_t count) {
  if (!state_.WarStream || entry.index >= records_.size()) throw StreamError::WriteFailed();
  const TWarDirEntry& record = records_[entry.index];
  TWarFile& file = *state_.WarStream;

  // Bytes of equal or smaller length can stay in place, unless the tests below find the directory
  // or another entry there.
  bool append = count > record.Size;
  if (!append && count > 0) {
    // A record with a negative Offset has no place to write to; refuse before the record changes.
    if (record.Offset < 0) throw StreamError::WriteFailed();
    if (Overlaps({record.Offset, count}, {0, DirectoryEnd(state_)})) {
      frontEnd_.ShowErrorDialog("Error", "ERROR! " + record.NameText() +
                                             " lies on the directory records\r\nUpdate Aborted!");
      return false;
    }
    append = SharesBytes(entry.index, record.Offset, count);
  }

  entry.before = record;
  entry.after = record;
  entry.after.Size = static_cast<std::int32_t>(count);
  if (append) {
    frontEnd_.SetStatusText(count > record.Size
                                ? "ERROR! Input file is bigger than the current entry"
                                : "ERROR! " + record.NameText() +
                                      " shares its bytes with another entry");
    if (!frontEnd_.AskYesNo("Do you want to continue?")) return false;
    auto freeSpace = state_.FreeSpaceOf(state_.WarFileName);
    // The first test keeps the unsigned subtraction from wrapping. With 1000 bytes free and 600
    // already planned, 500 more are refused because 400 remain.
    if (!freeSpace || *freeSpace < appendedBytes_ ||
        *freeSpace - appendedBytes_ < static_cast<std::uint64_t>(count)) {
      frontEnd_.ShowErrorDialog("Error", "ERROR! No free space on your disk\r\nUpdate Aborted!");
      return false;
    }
    // The file does not grow before Flush, so end_ tracks the planned end: from 5000, appends of
    // 300 and 200 bytes get offsets 5000 and 5300.
    if (!end_) end_ = file.Size();
    // Tested before the offset is narrowed to 32 bits below.
    if (*end_ > MaxArchiveBytes - count) {
      frontEnd_.ShowErrorDialog("Error", "ERROR! The archive cannot grow past " +
                                             FormatThousands(MaxArchiveBytes) +
                                             " bytes\r\nUpdate Aborted!");
      return false;
    }
    entry.after.Offset = static_cast<std::int32_t>(*end_);
    *end_ += count;
    appendedBytes_ += static_cast<std::uint64_t>(count);
  }
  entry.append = append;
  records_[entry.index] = entry.after;
  pendingBytes_ += static_cast<std::uint64_t>(count);
  planned_.push_back(entry);
  return true;
}

void TEntryWrites::WriteBytes(const TPlanned& entry, std::int64_t offset) {
  if (entry.stretch) {
    state_.WarStream->CopyInAt(offset, *entry.stretch);
  } else {
    state_.WarStream->WriteAt(offset, entry.held);
  }
}

void TEntryWrites::Flush() {
  if (planned_.empty()) return;
  std::vector<TPlanned> planned;
  // The plan is taken out first, so a failed Flush leaves nothing pending and the next append asks
  // the file for its size again.
  planned.swap(planned_);
  pendingBytes_ = 0;
  appendedBytes_ = 0;
  end_.reset();
  try {
    TWarFile& file = *state_.WarStream;
    std::vector<TByteRange> ranges;
    bool anyAppend = false;
    for (const TPlanned& entry : planned) {
      // The ranges name existing bytes about to be overwritten; an append adds just its record,
      // since its bytes land past the old end.
      ranges.push_back(RecordRange(entry.index));
      if (!entry.append && entry.after.Size > 0) {
        ranges.push_back({entry.before.Offset, entry.after.Size});
      }
      anyAppend = anyAppend || entry.append;
    }
    // Must come before the first write, so that a failure can still leave the entries with their
    // old bytes.
    TArchiveTransaction transaction(file, ranges);
    if (anyAppend) {
      for (const TPlanned& entry : planned) {
        if (entry.append) WriteBytes(entry, entry.after.Offset);
      }
      // The bytes must be on the disk before a record points at them.
      file.SyncData();
    }
    for (const TPlanned& entry : planned) {
      file.WriteAt(RecordRange(entry.index).offset, entry.after.ToBytes());
      if (!entry.append) WriteBytes(entry, entry.before.Offset);
    }
    // The journal goes into the undo history when there is one, else it is removed.
    const std::string keepAs =
        state_.History ? state_.History->NextStepPath(transaction.JournalSize()) : std::string();
    const bool kept = transaction.Commit(keepAs);
    if (state_.History) {
      std::string step = planned.front().before.NameText();
      // Three entries, the first named A, give the step name "A and 2 more".
      if (planned.size() > 1) step += " and " + PlainDecimal(planned.size() - 1) + " more";
      state_.History->Record(step, kept, file, planned.size());
    }
  } catch (...) {
    // What is held in memory describes the archive as it was.
    records_.assign(state_.WarEntries.begin(),
                    state_.WarEntries.begin() + static_cast<std::ptrdiff_t>(records_.size()));
    throw;
  }
  // Reached after a successful commit, so WarEntries takes the new records once the file holds
  // them.
  std::vector<std::int32_t> written;
  written.reserve(planned.size());
  for (const TPlanned& entry : planned) {
    state_.WarEntries[entry.index] = entry.after;
    frontEnd_.SetStatusText("DONE! Tarvanix Data File Updated! - " +
                            PlainDecimal(entry.after.Size) + " bytes written.");
    written.push_back(entry.index);
  }
  frontEnd_.EntriesWritten(written);
}

}  // namespace tarvex
