/*
 * Changes an open archive's directory in place. Adding, deleting, renaming and moving share one
 * path: refuse if the archive or the arguments do not allow it, read the records from the file,
 * build the wanted directory as a TShape, and hand it to WriteShape. WriteShape alone plans
 * offsets, checks the limits and writes, so a rule about layout or journaling belongs there. After
 * a write it reads the directory again, which brings the table and EntryCount in line with the
 * file.
 */
#include "archive/archive_structure.h"

#include <algorithm>
#include <map>
#include <utility>

#include "archive/journal.h"
#include "archive/open_archive.h"
#include "archive/undo_history.h"
#include "platform/platform.h"
#include "support/formatting.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

constexpr std::int64_t RecordBytes = static_cast<std::int64_t>(WarRecordSize);
// The end record fails the stop test while the file stays shorter than its Offset.
constexpr std::int64_t LongestArchive = MaxArchiveBytes - 1;

// The directory a change leaves: its records in order, each with the new entry's bytes where it
// is one.
struct TShape {
  // Raw bytes and not decoded records, so that what a change does not touch goes back exactly as
  // it was read.
  std::vector<TWarDirEntry::Bytes> records;
  // Runs parallel to records and must have the same length. The pointers lead into the caller's
  // list of entries, which has to outlive WriteShape.
  std::vector<const TEntryToAdd*> added;  // per record; null for an entry already there
  std::string entryName;                  // the undo history's name of the change
  std::string label;                      // and its label
  std::string done;                       // the status once written
  // Renaming and moving leave this at 1, since they change a single entry.
  std::size_t entries = 1;                // how many entries it adds, deletes, renames or moves
};

// Entry bytes to copy within the file. The source ends at or before the old end of the file and
// the target starts at or after it, so the two never overlap.
struct TCopy {
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::int64_t count = 0;
};

std::string Decimal(std::int64_t value) {
  return PlainDecimal(value);
}

std::string NameOf(const TWarDirEntry::Bytes& bytes) {
  return TWarDirEntry::FromBytes(bytes.data()).NameText();
}

// Returns false so that a caller can refuse and leave in one statement.
bool Refused(TFrontEnd& frontEnd, const std::string& why) {
  frontEnd.SetStatusText(why);
  frontEnd.ShowErrorDialog("Error", why);
  return false;
}

// The records of the open archive's entries as the file holds them.
std::vector<TWarDirEntry::Bytes> RecordsInFile(const TVarConst& state) {
  std::vector<TWarDirEntry::Bytes> records(static_cast<std::size_t>(state.EntryCount));
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Read from the file because the table in memory may differ from it: the open sets TextFlag
    // for text entries, and writing that back would change records nobody asked to change.
    state.WarStream->ReadExactlyAt(static_cast<std::int64_t>(i) * RecordBytes, records[i]);
  }
  return records;
}

// A stretch takes precedence over held bytes, the same choice WriteShape makes when it writes
// them; the two must agree or the record's Size would be wrong.
std::int64_t AddedCount(const TEntryToAdd& entry) {
  return entry.stretch ? static_cast<std::int64_t>(entry.stretch->count)
                       : static_cast<std::int64_t>(entry.held.size());
}

// A run of directory bytes to write: [first, end).
struct TRun {
  std::int64_t first = 0;
  std::int64_t end = 0;
};

// Writes the shape: moves the entries in the way, appends the new bytes, then rewrites the
// records that differ from the file, all in one transaction.
bool WriteShape(TVarConst& state, TFrontEnd& frontEnd, TShape& shape) {
  TWarFile& file = *state.WarStream;
  const std::int64_t fileSize = file.Size();
  const auto count = static_cast<std::int64_t>(shape.records.size());
  if (count > MaxEntries) {
    return Refused(frontEnd, "ERROR! An archive holds at most " + Decimal(MaxEntries) +
                                 " entries\r\nNothing was changed.");
  }
  // One slot more than there are entries, for the end record: three entries reserve four slots.
  const std::int64_t reserved = (count + 1) * RecordBytes;

  // Entries whose bytes lie where the directory goes move to the end of the file; twins stay
  // twins.
  std::int64_t end = std::max(fileSize, reserved);
  std::vector<TCopy> copies;
  // Keyed by Offset and Size together, so twins share one copy. Entries that merely overlap have
  // different keys and are copied separately.
  std::map<std::pair<std::int32_t, std::int32_t>, std::int64_t> movedTo;
  std::vector<std::pair<std::size_t, std::int64_t>> planned;  // record, where its bytes go
  for (std::size_t i = 0; i < shape.records.size(); ++i) {
    // A new entry has no place in the file yet; the loop further down gives it one.
    if (shape.added[i]) continue;
    TWarDirEntry record = TWarDirEntry::FromBytes(shape.records[i].data());
    if (record.Size <= 0) continue;
    const std::int64_t first = record.Offset;
    // Only an entry that reaches into the reserved stretch has to move, and it moves whole. If 400
    // bytes were reserved, one at 380 with 50 bytes would move, while one at 400 would stay.
    if (first >= reserved || first + record.Size <= 0) continue;
    if (first < 0 || first + record.Size > fileSize) {
      return Refused(frontEnd, "ERROR! " + record.NameText() +
                                   " lies where the directory goes and cannot be moved: its "
                                   "bytes are not all in the file\r\nNothing was changed.");
    }
    const auto key = std::make_pair(record.Offset, record.Size);
    // The first entry with this key claims the space at the end; a later twin finds it and takes
    // the same new offset without adding a copy.
    auto found = movedTo.find(key);
    if (found == movedTo.end()) {
      found = movedTo.emplace(key, end).first;
      copies.push_back({first, end, record.Size});
      end += record.Size;
    }
    // The planned place can be past what a 32-bit Offset holds. The clamp only keeps the
    // conversion in range: end is then past LongestArchive as well, and the change is refused
    // below before anything is written.
    record.Offset = static_cast<std::int32_t>(std::min(found->second, LongestArchive));
    shape.records[i] = record.ToBytes();
    planned.emplace_back(i, found->second);
  }
  std::vector<std::pair<const TEntryToAdd*, std::int64_t>> appends;
  for (std::size_t i = 0; i < shape.records.size(); ++i) {
    const TEntryToAdd* entry = shape.added[i];
    if (!entry) continue;
    const std::int64_t bytes = AddedCount(*entry);
    // Compared by subtraction, so that end and bytes are never summed past the limit. With end at
    // 2,147,483,000, an entry of 646 bytes still fits and one of 647 does not. Setting end to
    // MaxArchiveBytes makes the check after the loop refuse.
    if (bytes > LongestArchive || end > LongestArchive - bytes) {
      end = MaxArchiveBytes;
      break;
    }
    TWarDirEntry record = TWarDirEntry::FromBytes(shape.records[i].data());
    // Offset and Size are decided here, whatever the caller's record held. An entry of no bytes
    // does not advance end, so the next one gets the same Offset.
    record.Offset = static_cast<std::int32_t>(end);
    record.Size = static_cast<std::int32_t>(bytes);
    shape.records[i] = record.ToBytes();
    appends.emplace_back(entry, end);
    planned.emplace_back(i, end);
    end += bytes;
  }
  if (end > LongestArchive) {
    return Refused(frontEnd, "ERROR! The archive cannot grow past " +
                                 FormatThousands(LongestArchive) +
                                 " bytes\r\nNothing was changed.");
  }
  // Only growth needs room, so a change that leaves the file's length alone skips this check. When
  // the free space cannot be learned the change is refused, as if there were none.
  if (end > fileSize) {
    const auto grows = static_cast<std::uint64_t>(end - fileSize);
    const auto freeSpace =
        state.FreeSpaceOf ? state.FreeSpaceOf(state.WarFileName) : std::optional<std::uint64_t>();
    if (!freeSpace || *freeSpace < grows) {
      return Refused(frontEnd, "ERROR! No free space on your disk\r\nNothing was changed.");
    }
  }

  // The directory as it is to be, its end record included, against what the file holds there.
  std::vector<std::uint8_t> wanted(static_cast<std::size_t>(reserved));
  for (std::size_t i = 0; i < shape.records.size(); ++i) {
    std::copy(shape.records[i].begin(), shape.records[i].end(), wanted.begin() + i * WarRecordSize);
  }
  std::vector<std::uint8_t> held(wanted.size());
  // The file may be shorter than the new directory, so got can be less than asked for; bytes from
  // got onwards count as different below, even where they would be zero.
  const std::size_t got = file.ReadAt(0, held);
  const std::size_t endAt = static_cast<std::size_t>(count) * WarRecordSize;
  // What the file holds now in the slot after the last wanted record. After one of five entries is
  // deleted, that is slot 4 with the old last record, which would still be read as an entry if it
  // were not replaced.
  const TWarDirEntry endHeld = TWarDirEntry::FromBytes(held.data() + endAt);
  // An end record already there that no growth of the file can make pass stays as it is.
  const bool endStays = got >= wanted.size() &&
                        (endHeld.Offset >= MaxArchiveBytes || endHeld.Size >= MaxArchiveBytes);
  const auto endBytes = endStays ? TWarDirEntry::Bytes{} : EndRecord().ToBytes();
  // Copying the held bytes into wanted makes them compare equal, so they produce no run and are
  // not written.
  if (endStays) {
    std::copy_n(held.begin() + static_cast<std::ptrdiff_t>(endAt), WarRecordSize,
                wanted.begin() + static_cast<std::ptrdiff_t>(endAt));
  } else {
    std::copy(endBytes.begin(), endBytes.end(),
              wanted.begin() + static_cast<std::ptrdiff_t>(endAt));
  }
  // Neighbouring bytes that differ are joined into one run. If bytes 36 to 39 and byte 44 differ,
  // the runs are [36, 40) and [44, 45), and only those five bytes are journaled and rewritten.
  std::vector<TRun> runs;
  for (std::size_t at = 0; at < wanted.size(); ++at) {
    if (at < got && held[at] == wanted[at]) continue;
    const auto position = static_cast<std::int64_t>(at);
    if (!runs.empty() && runs.back().end == position) {
      runs.back().end = position + 1;
    } else {
      runs.push_back({position, position + 1});
    }
  }
  // Nothing differs, for example when an entry is moved to the position it already has. This
  // counts as success, but makes no transaction and no undo step.
  if (runs.empty() && copies.empty() && appends.empty()) {
    frontEnd.SetStatusText(shape.done);
    return true;
  }

  // Placed after every refusal above, so a dry run refuses what a real one would. It reports the
  // entries that get new offsets and leaves the file and the table as they are.
  if (frontEnd.PlansOnly()) {
    for (const auto& [index, offset] : planned) {
      const TWarDirEntry record = TWarDirEntry::FromBytes(shape.records[index].data());
      const auto at = static_cast<std::int32_t>(index);
      if (shape.added[index]) {
        frontEnd.PlannedNewEntry(at, shape.added[index]->name, offset, record.Size);
      } else {
        frontEnd.PlannedWrite(at, offset, record.Size, true);
      }
    }
    frontEnd.SetStatusText(shape.done);
    return true;
  }

  std::vector<TByteRange> ranges;
  // Only the directory bytes to be rewritten are listed. Moved and appended bytes land at or after
  // the old end of the file, where they replace nothing.
  for (const TRun& run : runs) ranges.push_back({run.first, run.end - run.first});
  {
    // A write that throws leaves this block before the directory is read again, so the table and
    // EntryCount still describe the old directory.
    TArchiveTransaction transaction(file, ranges);
    // The copies must come before the directory is written, because the runs may cover the very
    // bytes being copied.
    for (const TCopy& copy : copies) file.CopyInAt(copy.to, file.StretchAt(copy.from, copy.count));
    for (const auto& [entry, offset] : appends) {
      if (entry->stretch) {
        file.CopyInAt(offset, *entry->stretch);
      } else {
        file.WriteAt(offset, entry->held);
      }
    }
    // The bytes must be on the disk before a record points at them.
    if (!copies.empty() || !appends.empty()) file.SyncData();
    for (const TRun& run : runs) {
      file.WriteAt(run.first, std::span<const std::uint8_t>(wanted).subspan(
                                  static_cast<std::size_t>(run.first),
                                  static_cast<std::size_t>(run.end - run.first)));
    }
    // Commit takes the path, so it is settled first, from the size of the journal while the
    // transaction is open. Without a history it stays empty.
    const std::string keepAs =
        state.History ? state.History->NextStepPath(transaction.JournalSize()) : std::string();
    const bool kept = transaction.Commit(keepAs);
    if (state.History) {
      state.History->Record(shape.entryName, kept, file, shape.entries, shape.label);
    }
  }
  // The table has to be read again before EntryListReset, so that the list is rebuilt from the new
  // directory.
  state.EntryCount = ReadWarDirectory(state);
  frontEnd.EntryListReset();
  frontEnd.SetStatusText(shape.done);
  return true;
}

// The refusal of a change of the open archive, said; true when there is one.
bool RefusedNow(const TVarConst& state, TFrontEnd& frontEnd) {
  const std::string why = StructureRefusal(state);
  if (why.empty()) return false;
  Refused(frontEnd, why);
  return true;
}

// For example, "a.txt" with a count of 3 gives "a.txt and 2 more"; with a count of 1 the name
// stands alone.
std::string AndMore(const std::string& name, std::size_t count) {
  return count > 1 ? name + " and " + Decimal(static_cast<std::int64_t>(count - 1)) + " more"
                   : name;
}

}  // namespace

TWarDirEntry EndRecord() {
  TWarDirEntry record;
  // Both fields are set, although WriteShape leaves an existing end record alone when either one
  // reaches MaxArchiveBytes.
  record.Offset = static_cast<std::int32_t>(MaxArchiveBytes);
  record.Size = static_cast<std::int32_t>(MaxArchiveBytes);
  return record;
}

std::string StructureRefusal(const TVarConst& state) {
  // Has to come first, since the checks below use the stream.
  if (!state.WarStream) return "No archive is open";
  const std::string name = platform::Utf8Of(platform::Utf8Path(state.WarFileName).filename());
  if (!state.WarStream->Writable()) {
    return name + " was opened read-only: no change can be written";
  }
  if (state.ForeignJournal) {
    return state.ForeignJournal->path + " " + state.ForeignJournal->why +
           ", and no change can be written while it is there";
  }
  if (const std::uint64_t names = state.WarStream->NameCount(); names > 1) {
    return name + ": " + HardLinksText(names) +
           ", so no change can be written: an open by another name would not find its journal";
  }
  // The new end record goes right after the entries the table knows, so it would overwrite the
  // first unread record and cut off those behind it.
  if (state.UnreadRecords > 0) {
    return name + ": the directory goes on past the " + Decimal(MaxEntries) +
           " entries the table holds, so its shape cannot be changed";
  }
  return {};
}

std::string NameRefusal(const TVarConst& state, std::string_view name, std::int32_t except) {
  if (name.empty()) return "An entry's name cannot be empty";
  // Counts bytes, not characters: a name of exactly 36 bytes is accepted, and one in UTF-8 may
  // reach the limit with fewer letters.
  if (name.size() > WarNameSize) {
    return std::string(name) + " is longer than the " + Decimal(WarNameSize) +
           " bytes an entry's name may have";
  }
  if (name.find('\0') != std::string_view::npos) return "An entry's name cannot hold a zero byte";
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    // Names are compared exactly, so two that differ only in case are different names. The default
    // except of -1 matches no index, so every entry is compared.
    if (i != except && state.WarEntries[static_cast<std::size_t>(i)].NameText() == name) {
      return "The archive already has an entry named " + std::string(name) +
             ": to replace its bytes, import the file into it";
    }
  }
  return {};
}

TWarDirEntry NewEntryRecord(std::string_view name) {
  TWarDirEntry record;
  record.SetName(name);
  if (EntryKindOf(record.NameText()) == TEntryKind::ekText) record.TextFlag = 1;
  return record;
}

bool AddEntries(TVarConst& state, TFrontEnd& frontEnd, const std::vector<TEntryToAdd>& entries) {
  if (RefusedNow(state, frontEnd)) return false;
  if (entries.empty()) return Refused(frontEnd, "No entry to add");
  std::vector<std::string> names;
  for (const TEntryToAdd& entry : entries) {
    const std::string& name = entry.name;
    std::string why = NameRefusal(state, name);
    // NameRefusal sees only entries already in the archive, so names repeated within the request
    // are looked for here.
    if (why.empty() && std::find(names.begin(), names.end(), name) != names.end()) {
      why = name + " is given twice: an archive's new entries need names of their own";
    }
    if (!why.empty()) return Refused(frontEnd, "ERROR! " + why + "\r\nNothing was added.");
    names.push_back(name);
  }
  // Added up in 64 bits so the sum cannot overflow. WriteShape has the same limit; checking here
  // lets the message say how many entries there are now.
  if (static_cast<std::int64_t>(state.EntryCount) + static_cast<std::int64_t>(entries.size()) >
      MaxEntries) {
    return Refused(frontEnd, "ERROR! An archive holds at most " + Decimal(MaxEntries) +
                                 " entries; this one has " + Decimal(state.EntryCount) +
                                 "\r\nNothing was added.");
  }
  TShape shape;
  shape.records = RecordsInFile(state);
  // Null marks the entries that are already in the file; the loop below adds a pointer for each
  // new one, which keeps both lists the same length.
  shape.added.assign(shape.records.size(), nullptr);
  for (const TEntryToAdd& entry : entries) {
    TWarDirEntry record = entry.record;
    // A record that already bears the name travels whole, the bytes after its zero included.
    if (record.NameText() != entry.name) record.SetName(entry.name);
    shape.records.push_back(record.ToBytes());
    shape.added.push_back(&entry);
  }
  shape.entryName = AndMore(names.front(), names.size());
  shape.label = "Add " + shape.entryName;
  shape.entries = entries.size();
  shape.done = entries.size() == 1
                   ? names.front() + " added"
                   : Decimal(static_cast<std::int64_t>(entries.size())) + " entries added";
  return WriteShape(state, frontEnd, shape);
}

bool DeleteEntries(TVarConst& state, TFrontEnd& frontEnd, std::vector<std::int32_t> indices) {
  if (RefusedNow(state, frontEnd)) return false;
  std::sort(indices.begin(), indices.end());
  // Sorting brings repeats together for unique, lets front and back stand for the whole range
  // check, and is what binary_search needs below. Indices 4, 1, 4 become 1, 4, and of six records
  // 0, 2, 3 and 5 remain.
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  if (indices.empty()) return Refused(frontEnd, "No entry to delete");
  if (indices.front() < 0 || indices.back() >= state.EntryCount) {
    return Refused(frontEnd, "There is no entry " +
                                 Decimal(indices.front() < 0 ? indices.front() : indices.back()));
  }
  // Kept apart from the shape because the name of the first deleted entry is still needed once its
  // record has been left out.
  const std::vector<TWarDirEntry::Bytes> records = RecordsInFile(state);
  TShape shape;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!std::binary_search(indices.begin(), indices.end(), static_cast<std::int32_t>(i))) {
      shape.records.push_back(records[i]);
    }
  }
  shape.added.assign(shape.records.size(), nullptr);
  const std::string first = NameOf(records[static_cast<std::size_t>(indices.front())]);
  shape.entryName = AndMore(first, indices.size());
  shape.label = "Delete " + shape.entryName;
  shape.entries = indices.size();
  shape.done = indices.size() == 1
                   ? first + " deleted"
                   : Decimal(static_cast<std::int64_t>(indices.size())) + " entries deleted";
  return WriteShape(state, frontEnd, shape);
}

bool RenameEntry(TVarConst& state, TFrontEnd& frontEnd, std::int32_t index, std::string_view name) {
  if (RefusedNow(state, frontEnd)) return false;
  if (index < 0 || index >= state.EntryCount) {
    return Refused(frontEnd, "There is no entry " + Decimal(index));
  }
  // Passing index as the exception lets an entry keep its own name, for instance to clear stray
  // bytes after it.
  if (const std::string why = NameRefusal(state, name, index); !why.empty()) {
    return Refused(frontEnd, "ERROR! " + why + "\r\nNothing was renamed.");
  }
  TShape shape;
  shape.records = RecordsInFile(state);
  shape.added.assign(shape.records.size(), nullptr);
  auto& bytes = shape.records[static_cast<std::size_t>(index)];
  // Taken before the field is overwritten, since bytes refers to the record inside the shape.
  const std::string old = NameOf(bytes);
  // The whole field is cleared first, or the tail of a longer old name would remain. The copy
  // after it relies on NameRefusal having limited the length to the field; a name of 36 bytes
  // fills it with no zero at the end.
  std::fill_n(bytes.begin(), WarNameSize, std::uint8_t{0});
  std::copy(name.begin(), name.end(), bytes.begin());
  shape.entryName = old;
  shape.label = "Rename " + old;
  shape.done = old + " renamed to " + std::string(name);
  return WriteShape(state, frontEnd, shape);
}

bool MoveEntry(TVarConst& state, TFrontEnd& frontEnd, std::int32_t index, std::int32_t to) {
  if (RefusedNow(state, frontEnd)) return false;
  if (index < 0 || index >= state.EntryCount) {
    return Refused(frontEnd, "There is no entry " + Decimal(index));
  }
  // The check on index has already passed, so there is at least one entry and the range in the
  // message is never empty.
  if (to < 0 || to >= state.EntryCount) {
    return Refused(frontEnd, "An entry can move to positions 0 to " +
                                 Decimal(state.EntryCount - 1) + ", not " + Decimal(to));
  }
  TShape shape;
  shape.records = RecordsInFile(state);
  shape.added.assign(shape.records.size(), nullptr);
  const std::string name = NameOf(shape.records[static_cast<std::size_t>(index)]);
  const auto from = shape.records.begin() + index;
  const auto into = shape.records.begin() + to;
  // Moving down shifts the entries between up by one, and moving up shifts them down. From A B C
  // D, moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C. With index equal to to, the
  // second rotate changes nothing.
  if (index < to) {
    std::rotate(from, from + 1, into + 1);
  } else {
    std::rotate(into, from, from + 1);
  }
  shape.entryName = name;
  shape.label = "Move " + name;
  shape.done = name + " moved to entry " + Decimal(to);
  return WriteShape(state, frontEnd, shape);
}

}  // namespace tarvex
