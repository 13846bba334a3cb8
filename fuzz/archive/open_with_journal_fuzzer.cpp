// Opens a small archive with a fuzzed journal beside it, as the window and every verb of tarvex
// do. The first byte chooses: bit 0 leaves the journal as it is (else its identity is made that
// of the archive and its checksum correct, so that the play-back is reached), bit 1 opens to read
// only, bit 2 lets the group write the journal. Whatever the journal says, the open ends in a
// directory read from the archive; a journal still there was left alone, with the archive as it
// was; and a journal others may write is never played back. An open refused with an error loses
// nothing either.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "archive/archive_builder.h"
#include "archive/journal.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "archive/var_const.h"
#include "archive/war_file.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void PutU64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string folder = tarvex::fuzzing::ScratchFolder();
  const std::string path = folder + "/WAROPEN.DIR";
  const std::string journalPath = tarvex::JournalPathFor(path);
  static const std::vector<std::uint8_t> archive =
      tarvex::BuildWarArchive({{"FIRST.STR", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
                               {"TITLE.BMP", {'B', 'M', 'x', 'y'}},
                               {"LAST.DAT", {'a', 'b', 'c'}}});
  tarvex::WriteWholeFile(path, archive);

  std::vector<std::uint8_t> journal(data + 1, data + size);
  if ((choice & 1) == 0 && journal.size() >= 48) {
    const auto file = tarvex::TWarFile::OpenShared(path);
    const tarvex::TWarFile::TIdentity identity = file->Identity();
    PutU64(&journal[16], identity.device);
    PutU64(&journal[24], identity.inode);
    PutU64(&journal[journal.size() - 8],
           tarvex::JournalChecksum(journal.data(), journal.size() - 8));
  }
  tarvex::WriteWholeFile(journalPath, journal);
  const bool othersMayWrite = (choice & 4) != 0;
  if (othersMayWrite) {
    std::filesystem::permissions(journalPath, std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::add);
  }

  tarvex::TVarConst state(folder);
  tarvex::TQuietFrontEnd frontEnd(true);
  const tarvex::TOpenMode mode =
      (choice & 2) ? tarvex::TOpenMode::ReadOnly : tarvex::TOpenMode::ReadWrite;
  try {
    tarvex::OpenWarDIR(state, frontEnd, path, mode);
  } catch (const tarvex::StreamError& error) {
    // A refused open says why and loses nothing: the archive is as it was, or its journal is
    // still there for the next open to play back.
    std::fprintf(stderr, "open refused: %s\n", error.what());
    state.WarStream.reset();
    std::vector<std::uint8_t> after;
    tarvex::ReadWholeFile(path, after);
    Check(after == archive || tarvex::FileExists(journalPath));
    tarvex::RemoveFileIfPresent(journalPath);
    return 0;
  }
  Check(state.WarStream != nullptr);
  Check(state.EntryCount >= 0 && state.EntryCount < tarvex::MaxWarEntries);
  const bool left = tarvex::FileExists(journalPath);
  Check(left == state.ForeignJournal.has_value());
  if (othersMayWrite) Check(left);
  state.WarStream.reset();
  std::vector<std::uint8_t> after;
  tarvex::ReadWholeFile(path, after);
  if (left) {
    Check(after == archive);
    Check(tarvex::OfferToSetJournalAside(state, frontEnd));
    Check(!tarvex::FileExists(journalPath));
    tarvex::RemoveFileIfPresent(journalPath + ".foreign-1");
  } else if (state.OpenNotice.empty()) {
    Check(after == archive);  // cut short or damaged: removed, the archive untouched
  }
  return 0;
}
