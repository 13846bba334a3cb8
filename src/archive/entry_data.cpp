#include "archive/entry_data.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "archive/entry_file_names.h"
#include "archive/entry_writes.h"
#include "platform/platform.h"
#include "support/file_copy.h"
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

// The entry's bytes as a stretch of the archive, with ReadEntry's checks, in an archive of
// `archiveSize` bytes (taken once by the caller).
TFileStretch EntryStretchWithin(const TVarConst& state, std::int32_t index,
                                std::int64_t archiveSize) {
  const TWarDirEntry& record = RecordAt(state, index);
  if (record.Size < 0 || record.Offset < 0 || record.Offset > archiveSize - record.Size) {
    throw StreamError::ReadFailed();
  }
  return {&state.WarStream->File(), static_cast<std::uint64_t>(record.Offset),
          static_cast<std::uint64_t>(record.Size)};
}

}  // namespace

TFileStretch EntryStretch(const TVarConst& state, std::int32_t index) {
  RecordAt(state, index);  // an archive is open and the entry is one of its
  return EntryStretchWithin(state, index, state.WarStream->Size());
}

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
                          const std::vector<std::int32_t>& selected,
                          std::vector<std::string>* refusals, TExisting existing,
                          std::int32_t* kept) {
  if (kept) *kept = 0;
  std::vector<std::int32_t> order(selected);
  std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  std::filesystem::path folderPath;
  std::unique_ptr<TOpenFolder> folder;
  std::int32_t refused = 0;
  bool first = true;
  TEntryFileNames names;
  // Asked of the archive once for the whole extract: a file it is never written over, and the
  // end its entries must lie within. A copy that finds the file shorter fails all the same.
  std::optional<TFileId> archiveIdentity;
  std::int64_t archiveSize = 0;
  for (std::int32_t index : order) {
    const std::string name = RecordAt(state, index).NameText();
    std::string fileName;
    std::string target;
    std::string shown;
    std::string_view note;
    if (first) {
      auto chosen = frontEnd.ChooseFileToSave(AllFilesFilter, "", SafeEntryFileName(name));
      if (!chosen) return refused;
      target = *chosen;
      shown = *chosen;
      folderPath = platform::Utf8Path(*chosen).parent_path();
      fileName = platform::Utf8Of(platform::Utf8Path(*chosen).filename());
      names.Take(fileName);
    } else {
      const std::string safe = SafeEntryFileName(name);
      shown = names.TakeFor(safe, index);
      if (shown != safe) note = RenamedFileNote;
      fileName = shown;
      target = platform::Utf8Of(folderPath / platform::Utf8Path(shown));
    }
    first = false;
    // The bytes go from the archive into the file without passing through EntryBuffer.
    if (!archiveIdentity) {
      archiveIdentity = state.WarStream->Identity();
      archiveSize = state.WarStream->Size();
    }
    const TFileStretch bytes = EntryStretchWithin(state, index, archiveSize);
    // Every file of this extract goes into the folder as it was when the first was written.
    if (!folder) folder = std::make_unique<TOpenFolder>(platform::Utf8Of(folderPath), target);
    // The archive is held with no sharing, so it cannot be created anew under any of its names.
    const TFolderWrite written =
        WriteWholeFileIn(*folder, fileName, target, bytes, archiveIdentity, existing);
    if (written == TFolderWrite::SymbolicLink) {
      frontEnd.SetStatusText(name + " Not Saved: " + shown + " is a symbolic link");
      if (refusals) refusals->push_back(name + " was not saved: it is a symbolic link");
      ++refused;
      continue;
    }
    if (written == TFolderWrite::Exists) {
      frontEnd.SetStatusText(name + " Not Saved: " + shown + " exists");
      if (refusals) refusals->push_back(name + " was not saved: the file exists");
      ++refused;
      if (kept) ++*kept;
      continue;
    }
    frontEnd.SetStatusText(name + " Saved to " + shown + std::string(note));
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
    // The file's bytes are copied straight into the archive: a large file is never held in
    // memory.
    const TSourceFile file(*chosen, state.WarStream->Identity());
    if (file.Size() > static_cast<std::uint64_t>(MaxArchiveBytes)) {
      frontEnd.ShowErrorDialog("Error", ImportTooLargeText(*chosen));
      return false;
    }
    TEntryWrites writes(state, frontEnd);
    if (!writes.Add(static_cast<std::uint16_t>(target), file.Whole())) return false;
    writes.Flush();
    return true;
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
  TEntryWrites writes(state, frontEnd);
  if (!writes.Add(index, bytes)) return false;
  writes.Flush();
  return true;
}

}  // namespace tarvex
