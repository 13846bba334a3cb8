#include "archive/open_archive.h"

#include <filesystem>
#include <vector>

#include "archive/journal.h"
#include "archive/undo_history.h"
#include "platform/platform.h"
#include "support/file_io.h"
#include "support/formatting.h"
#include "support/stream_error.h"

namespace tarvex {

namespace {

// Opens the archive exclusively and plays back the journal of an interrupted write. A reader that
// cannot write the archive cannot do that either: it refuses while such a journal is there.
std::unique_ptr<TWarFile> OpenAndRecover(const std::string& path, const std::string& name,
                                         TVarConst& state, std::vector<std::string>& notices,
                                         TOpenMode mode) {
  std::unique_ptr<TWarFile> file;
  try {
    file = TWarFile::OpenExclusive(path);
  } catch (const StreamError&) {
    if (mode == TOpenMode::ReadWrite) throw;
    // Held by a writer: the shared open says so. Otherwise only a journal of this very archive,
    // whole, stands in the way; one cut short means the archive was never touched.
    const std::unique_ptr<TWarFile> reader = TWarFile::OpenShared(path);
    const std::string journal = JournalPathFor(reader->ResolvedPath());
    const std::optional<TJournalContents> contents = ReadJournal(journal);
    // A journal this user cannot even read may well be this archive's.
    const bool unreadable = !contents && !platform::CanRead(platform::Utf8Path(journal));
    if (unreadable || (contents && contents->identity == reader->Identity())) {
      throw StreamError("Cannot open file " + path + ": " + journal +
                        " holds an interrupted write, which only a user who can write the "
                        "archive can put back");
    }
    return nullptr;
  }
  std::string why;
  switch (RecoverInterruptedWrite(*file, &why)) {
    case TRecovery::Restored:
      notices.push_back(name + " restored after an interrupted write");
      break;
    case TRecovery::Foreign: {
      const std::string journal = JournalPathFor(file->ResolvedPath());
      notices.push_back(name + ": " + journal + " " + why +
                        "; it was left alone, and no change can be written until it is removed");
      state.ForeignJournal = TVarConst::TForeignJournal{journal, why, false};
      break;
    }
    case TRecovery::NoJournal:
    case TRecovery::Discarded:
      break;
  }
  return file;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : " - ") + part;
  return text;
}

// Record `first` and those after it that pass the stop test, up to the first that fails it or the
// end of the file. Read a chunk at a time: a file of such records is as long as it is.
std::int64_t CountPassingRecords(const TWarFile& file, std::int64_t first) {
  const std::int64_t fileSize = file.Size();
  const std::int64_t recordSize = static_cast<std::int64_t>(WarRecordSize);
  constexpr std::size_t ChunkRecords = 1024;
  std::vector<std::uint8_t> chunk(ChunkRecords * WarRecordSize);
  std::int64_t count = 0;
  for (std::int64_t at = first * recordSize; at < fileSize;) {
    const std::size_t got = file.ReadAt(at, chunk);
    for (std::size_t i = 0; i + WarRecordSize <= got; i += WarRecordSize) {
      const TWarDirEntry record = TWarDirEntry::FromBytes(chunk.data() + i);
      if (fileSize < record.Offset || fileSize < record.Size) return count;
      ++count;
    }
    if (got < chunk.size()) break;
    at += static_cast<std::int64_t>(got);
  }
  return count;
}

}  // namespace

bool JournalIsThere(const TWarFile& file) {
  const std::string journal = JournalPathFor(file.ResolvedPath());
  return platform::StatusOf(platform::Utf8Path(journal), false).kind != platform::TKind::Missing;
}

std::int32_t ReadWarDirectory(TVarConst& state) {
  TWarFile& file = *state.WarStream;
  const std::int64_t fileSize = file.Size();
  state.UnreadRecords = 0;
  std::int32_t index = 0;
  for (;; ++index) {
    TWarDirEntry::Bytes bytes{};
    const std::size_t got = file.ReadAt(
        static_cast<std::int64_t>(index) * static_cast<std::int64_t>(WarRecordSize), bytes);
    TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(index)];
    record = TWarDirEntry::FromBytes(bytes.data());
    if (EntryKindOf(record.NameText()) == TEntryKind::ekText) record.TextFlag = 1;
    if (got < WarRecordSize) break;
    // The table's last slot always holds the record that ended the read, so at most
    // MaxWarEntries - 1 entries are listed; the records the table has no room for are counted.
    if (index == MaxWarEntries - 1) {
      state.UnreadRecords = CountPassingRecords(file, index);
      break;
    }
    if (fileSize < record.Offset || fileSize < record.Size) break;
  }
  return index;
}

std::int64_t DirectoryEnd(const TVarConst& state) {
  const std::int64_t records =
      static_cast<std::int64_t>(state.EntryCount) + state.UnreadRecords + 1;
  return records * static_cast<std::int64_t>(WarRecordSize);
}

std::string UnreadRecordsText(const TVarConst& state) {
  if (state.UnreadRecords == 0) return {};
  return PlainDecimal(state.UnreadRecords) +
         (state.UnreadRecords == 1 ? " record not read" : " records not read");
}

void OpenWarDIR(TVarConst& state, TFrontEnd& frontEnd, const std::optional<std::string>& path,
                TOpenMode mode) {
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
  const std::filesystem::path asPath = platform::Utf8Path(chosen);
  std::string folder = platform::Utf8Of(asPath.parent_path());
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  frontEnd.SetOpenDialogFolder(folder);
  frontEnd.SetWindowCaption(platform::Utf8Of(asPath.filename()) + " - " + std::string(ProductName) +
                            " " + std::string(ProductVersion));

  state.WarStream.reset();
  if (state.History) state.History->Clear();
  state.OpenNotice.clear();
  state.ForeignJournal.reset();
  // With the previous archive closed its entries can no longer be read; an open that fails here
  // leaves an empty list rather than entries that point into a closed file.
  state.EntryCount = 0;
  state.UnreadRecords = 0;
  try {
    const std::string name = platform::Utf8Of(asPath.filename());
    std::vector<std::string> notices;
    if (mode == TOpenMode::ReadWrite) {
      state.WarStream = OpenAndRecover(chosen, name, state, notices, mode);
    } else {
      state.WarStream = TWarFile::OpenShared(chosen);
      if (JournalIsThere(*state.WarStream)) {
        state.WarStream.reset();
        OpenAndRecover(chosen, name, state, notices, mode);
        state.WarStream = TWarFile::OpenShared(chosen);
      }
    }
    if (const std::uint64_t names = state.WarStream->NameCount(); names > 1) {
      notices.push_back(name + ": " + HardLinksText(names) +
                        ", so no change can be written: an open by another name would not find "
                        "its journal");
    }
    state.OpenNotice = Joined(notices);
    state.EntryCount = ReadWarDirectory(state);
  } catch (...) {
    frontEnd.EntryListReset();
    throw;
  }
  frontEnd.EntryListReset();
  std::string found = PlainDecimal(state.EntryCount) + " Entry Found";
  if (state.UnreadRecords > 0) found += " - " + UnreadRecordsText(state);
  frontEnd.SetStatusText(state.OpenNotice.empty() ? found : state.OpenNotice + " - " + found);
  if (state.UnreadRecords > 0) {
    const bool one = state.UnreadRecords == 1;
    frontEnd.ShowAppMessage(
        platform::Utf8Of(asPath.filename()) + ": the directory goes on past the " +
        PlainDecimal(MaxWarEntries - 1) + " entries the table holds; " +
        PlainDecimal(state.UnreadRecords) + (one ? " more record was" : " more records were") +
        " not read, and only the first " + PlainDecimal(state.EntryCount) + " entries are listed");
  }
}

bool OfferToSetJournalAside(TVarConst& state, TFrontEnd& frontEnd) {
  if (!state.ForeignJournal || state.ForeignJournal->offered) return false;
  state.ForeignJournal->offered = true;
  const TVarConst::TForeignJournal journal = *state.ForeignJournal;
  if (!frontEnd.AskYesNo(journal.path + " " + journal.why +
                         ", and no change can be written while it is there.\r\nSet it aside? It "
                         "is renamed to " +
                         journal.path + ".foreign-1 (or the next free number), not deleted.")) {
    return false;
  }
  std::string aside;
  try {
    aside = SetJournalAside(journal.path);
  } catch (const StreamError& error) {
    frontEnd.ShowErrorDialog(
        "Error",
        std::string(error.what()) + "\r\nIt stays where it is, and no change can be written.");
    return false;
  }
  state.ForeignJournal.reset();
  frontEnd.SetStatusText(journal.path + " set aside as " + aside);
  return true;
}

}  // namespace tarvex
