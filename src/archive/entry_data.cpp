#include "archive/entry_data.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "archive/journal.h"
#include "archive/undo_history.h"
#include "platform/platform.h"
#include "support/file_io.h"
#include "support/formatting.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

const TWarDirEntry& RecordAt(const TVarConst& state, std::int32_t index) {
  if (index < 0 || index >= state.EntryCount || !state.WarStream) {
    throw StreamError::ReadFailed();
  }
  return state.WarEntries[static_cast<std::size_t>(index)];
}

std::string ImportTooLargeText(const std::string& path) {
  return "ERROR! " + path + " is larger than " + FormatThousands(MaxArchiveBytes) +
         " bytes\r\nImport Aborted!";
}

// The records of the listed entries: no entry's bytes may be written over them.
TByteRange DirectoryTable(const TVarConst& state) {
  return {0,
          static_cast<std::int64_t>(state.EntryCount) * static_cast<std::int64_t>(WarRecordSize)};
}

bool Overlaps(const TByteRange& a, const TByteRange& b) {
  return a.length > 0 && b.length > 0 && a.offset < b.offset + b.length &&
         b.offset < a.offset + a.length;
}

// Whether writing `target` in place would also change an entry other than `index`. A twin (the
// same Offset and Size) changes with it: the two are one entry under two names.
bool SharesBytes(const TVarConst& state, std::uint16_t index, const TByteRange& target) {
  const TWarDirEntry& own = state.WarEntries[index];
  for (std::int32_t other = 0; other < state.EntryCount; ++other) {
    if (other == index) continue;
    const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(other)];
    if (record.Offset == own.Offset && record.Size == own.Size) continue;
    if (Overlaps(target, {record.Offset, record.Size})) return true;
  }
  return false;
}

// Ends a write: the journal goes into the undo history when there is one, else it is removed.
void Commit(TVarConst& state, TArchiveTransaction& transaction, const std::string& entryName) {
  const std::string keepAs =
      state.History ? state.History->NextStepPath(transaction.JournalSize()) : std::string();
  const bool kept = transaction.Commit(keepAs);
  if (state.History) state.History->Record(entryName, kept);
}

}  // namespace

void ReadEntry(TVarConst& state, std::int32_t index) {
  state.EntryBuffer.clear();
  const TWarDirEntry& record = RecordAt(state, index);
  if (record.Size < 0 || record.Offset < 0) throw StreamError::ReadFailed();
  const std::int64_t end = static_cast<std::int64_t>(record.Offset) + record.Size;
  if (end > state.WarStream->Size()) throw StreamError::ReadFailed();
  state.EntryBuffer.resize(static_cast<std::size_t>(record.Size));
  try {
    state.WarStream->ReadExactlyAt(record.Offset, state.EntryBuffer);
  } catch (...) {
    state.EntryBuffer.clear();
    throw;
  }
}

void ReadEntryToWorkFile(TVarConst& state, std::int32_t index) {
  ReadEntry(state, index);
  WritePrivateFile(state.WorkFile, state.EntryBuffer);
}

std::string SafeEntryFileName(const std::string& entryName) {
  std::string safe = entryName;
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) c = '_';
  }
  if (std::all_of(safe.begin(), safe.end(), [](char c) { return c == '.'; })) safe.insert(0, "_");
  platform::MakeFileNameKept(safe);
  return safe;
}

std::int32_t ExtractEntry(TVarConst& state, TFrontEnd& frontEnd,
                          const std::vector<std::int32_t>& selected) {
  std::vector<std::int32_t> order(selected);
  std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  std::filesystem::path folderPath;
  std::unique_ptr<TOpenFolder> folder;
  std::int32_t refused = 0;
  bool first = true;
  for (std::int32_t index : order) {
    const std::string name = RecordAt(state, index).NameText();
    std::string fileName;
    std::string target;
    std::string shown;
    if (first) {
      auto chosen = frontEnd.ChooseFileToSave(AllFilesFilter, "", SafeEntryFileName(name));
      if (!chosen) return refused;
      target = *chosen;
      shown = *chosen;
      folderPath = platform::Utf8Path(*chosen).parent_path();
      fileName = platform::Utf8Of(platform::Utf8Path(*chosen).filename());
    } else {
      shown = SafeEntryFileName(name);
      fileName = shown;
      target = platform::Utf8Of(folderPath / platform::Utf8Path(shown));
    }
    first = false;
    ReadEntry(state, index);
    // Every file of this extract goes into the folder as it was when the first was written.
    if (!folder) folder = std::make_unique<TOpenFolder>(platform::Utf8Of(folderPath), target);
    // The archive is held with no sharing, so it cannot be created anew under any of its names.
    if (WriteWholeFileIn(*folder, fileName, target, state.EntryBuffer,
                         state.WarStream->Identity()) == TFolderWrite::SymbolicLink) {
      frontEnd.SetStatusText(name + " Not Saved: " + shown + " is a symbolic link");
      ++refused;
      continue;
    }
    frontEnd.SetStatusText(name + " Saved to " + shown);
  }
  return refused;
}

bool ImportEntry(TVarConst& state, TFrontEnd& frontEnd, std::int32_t target, ImportSource source) {
  const std::string name = RecordAt(state, target).NameText();
  state.EntryBuffer.clear();
  if (source == ImportSource::AskForFile) {
    const std::string filter = "Same Type Files|*" + std::string(ExtensionOf(name));
    auto chosen = frontEnd.ChooseFileToOpen(filter, "");
    if (!chosen) return false;
    auto size = RegularFileSize(*chosen);
    if (size && *size > static_cast<std::uint64_t>(MaxArchiveBytes)) {
      frontEnd.ShowErrorDialog("Error", ImportTooLargeText(*chosen));
      return false;
    }
    ReadWholeRegularFile(*chosen, state.EntryBuffer, state.WarStream->Identity());
    if (state.EntryBuffer.size() > static_cast<std::size_t>(MaxArchiveBytes)) {
      state.EntryBuffer.clear();
      frontEnd.ShowErrorDialog("Error", ImportTooLargeText(*chosen));
      return false;
    }
  } else {
    ReadPrivateFile(state.WorkFile, state.EntryBuffer);
    RemoveFileIfPresent(state.WorkFile);
  }
  return UpdateWARfromStream(state, frontEnd, static_cast<std::uint16_t>(target));
}

bool UpdateWARfromStream(TVarConst& state, TFrontEnd& frontEnd, std::uint16_t index) {
  return UpdateWARfromStream(state, frontEnd, index, state.EntryBuffer);
}

bool UpdateWARfromStream(TVarConst& state, TFrontEnd& frontEnd, std::uint16_t index,
                         std::span<const std::uint8_t> bytes) {
  if (!state.WarStream || index >= state.EntryCount) throw StreamError::WriteFailed();
  TWarDirEntry& record = state.WarEntries[index];
  TWarFile& file = *state.WarStream;
  const std::int64_t count = static_cast<std::int64_t>(bytes.size());
  const std::int64_t recordOffset = static_cast<std::int64_t>(index) * WarRecordSize;
  const TByteRange recordRange{recordOffset, static_cast<std::int64_t>(WarRecordSize)};

  bool append = count > record.Size;
  if (!append && count > 0) {
    // A record with a negative Offset has no place to write to; refuse before the record changes.
    if (record.Offset < 0) throw StreamError::WriteFailed();
    const TByteRange target{record.Offset, count};
    if (Overlaps(target, DirectoryTable(state))) {
      frontEnd.ShowErrorDialog("Error", "ERROR! " + record.NameText() +
                                            " lies on the directory records\r\nUpdate Aborted!");
      return false;
    }
    append = SharesBytes(state, index, target);
  }

  if (append) {
    frontEnd.SetStatusText(count > record.Size
                               ? "ERROR! Input file is bigger than the current entry"
                               : "ERROR! " + record.NameText() +
                                     " shares its bytes with another entry");
    if (!frontEnd.AskYesNo("Do you want to continue?")) return false;
    auto freeSpace = state.FreeSpaceOf(state.WarFileName);
    if (!freeSpace || *freeSpace < static_cast<std::uint64_t>(count)) {
      frontEnd.ShowErrorDialog("Error", "ERROR! No free space on your disk\r\nUpdate Aborted!");
      return false;
    }
    const std::int64_t end = file.Size();
    if (end > MaxArchiveBytes - count) {
      frontEnd.ShowErrorDialog("Error", "ERROR! The archive cannot grow past " +
                                            FormatThousands(MaxArchiveBytes) +
                                            " bytes\r\nUpdate Aborted!");
      return false;
    }
    TWarDirEntry moved = record;
    moved.Offset = static_cast<std::int32_t>(end);
    moved.Size = static_cast<std::int32_t>(count);
    TArchiveTransaction transaction(file, {recordRange});
    file.WriteAt(end, bytes);
    // The bytes must be on the disk before the record points at them.
    file.SyncData();
    file.WriteAt(recordOffset, moved.ToBytes());
    Commit(state, transaction, record.NameText());
    record = moved;
  } else {
    TWarDirEntry shrunk = record;
    shrunk.Size = static_cast<std::int32_t>(count);
    TArchiveTransaction transaction(file, {recordRange, TByteRange{record.Offset, count}});
    file.WriteAt(recordOffset, shrunk.ToBytes());
    file.WriteAt(record.Offset, bytes);
    Commit(state, transaction, record.NameText());
    record = shrunk;
  }
  frontEnd.SetStatusText("DONE! Tarvanix Data File Updated! - " + PlainDecimal(count) +
                         " bytes written.");
  frontEnd.EntryWritten(index);
  return true;
}

}  // namespace tarvex
