#include "archive/open_archive.h"

#include <filesystem>

#include "archive/journal.h"
#include "archive/undo_history.h"
#include "support/file_io.h"
#include "support/formatting.h"

namespace tarvex {

std::int32_t ReadWarDirectory(TVarConst& state) {
  TWarFile& file = *state.WarStream;
  const std::int64_t fileSize = file.Size();
  std::int32_t index = 0;
  for (;; ++index) {
    TWarDirEntry::Bytes bytes{};
    const std::size_t got = file.ReadAt(
        static_cast<std::int64_t>(index) * static_cast<std::int64_t>(WarRecordSize), bytes);
    TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(index)];
    record = TWarDirEntry::FromBytes(bytes.data());
    if (EntryKindOf(record.NameText()) == TEntryKind::ekText) record.TextFlag = 1;
    // The table's last slot always holds the record that ended the read, so at most
    // MaxWarEntries - 1 entries are listed.
    if (got < WarRecordSize || index == MaxWarEntries - 1) break;
    if (fileSize < record.Offset || fileSize < record.Size) break;
  }
  return index;
}

void OpenWarDIR(TVarConst& state, TFrontEnd& frontEnd, const std::optional<std::string>& path) {
  std::string chosen;
  if (path) {
    chosen = *path;
  } else {
    auto picked = frontEnd.ChooseFileToOpen(WarDirFilter, "");
    if (!picked) return;
    chosen = *picked;
  }
  if (!FileExists(chosen)) {
    frontEnd.SetStatusText("File " + chosen + " NOT FOUND!");
    return;
  }
  state.WarFileName = chosen;
  const std::filesystem::path asPath(chosen);
  std::string folder = asPath.parent_path().string();
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  frontEnd.SetOpenDialogFolder(folder);
  frontEnd.SetWindowCaption(asPath.filename().string() + " - " + std::string(ProductName) + " " +
                            std::string(ProductVersion));

  state.WarStream.reset();
  if (state.History) state.History->Clear();
  state.OpenNotice.clear();
  // With the previous archive closed its entries can no longer be read; an open that fails here
  // leaves an empty list rather than entries that point into a closed file.
  state.EntryCount = 0;
  try {
    state.WarStream = TWarFile::OpenExclusive(chosen);
    const std::string name = asPath.filename().string();
    switch (RecoverInterruptedWrite(*state.WarStream)) {
      case TRecovery::Restored:
        state.OpenNotice = name + " restored after an interrupted write";
        break;
      case TRecovery::Foreign:
        state.OpenNotice = name + ": " + JournalPathFor(chosen) +
                           " is not the journal of this archive; it was left alone, and no "
                           "change can be written until it is removed";
        break;
      case TRecovery::NoJournal:
      case TRecovery::Discarded:
        break;
    }
    state.EntryCount = ReadWarDirectory(state);
  } catch (...) {
    frontEnd.EntryListReset();
    throw;
  }
  frontEnd.EntryListReset();
  const std::string found = PlainDecimal(state.EntryCount) + " Entry Found";
  frontEnd.SetStatusText(state.OpenNotice.empty() ? found : state.OpenNotice + " - " + found);
}

}  // namespace tarvex
