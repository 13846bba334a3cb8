// Opens fuzzed bytes as an archive, read-only, checks its layout and writes its compacted copy:
// the copy must list the same entries with the same bytes, and leave no byte unused.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../scratch_folder.h"
#include "archive/archive_check.h"
#include "archive/archive_compact.h"
#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "support/file_io.h"
#include "support/stream_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string folder = tarvex::fuzzing::ScratchFolder();
  const std::string path = folder + "/WARFUZZ.DIR";
  const std::string copyPath = folder + "/WARCOPY.DIR";
  tarvex::WriteWholeFile(path, {data, size});
  tarvex::RemoveFileIfPresent(copyPath);
  tarvex::TQuietFrontEnd frontEnd(true);
  tarvex::TVarConst state(folder);
  tarvex::OpenWarDIR(state, frontEnd, path, tarvex::TOpenMode::ReadOnly);
  if (!state.WarStream) std::abort();
  (void)tarvex::CheckArchiveLayout(state);
  try {
    tarvex::CompactArchive(state, copyPath);
  } catch (const tarvex::StreamError&) {
    return 0;  // an entry outside the file: check tells which
  }
  tarvex::TVarConst copy(folder);
  tarvex::OpenWarDIR(copy, frontEnd, copyPath, tarvex::TOpenMode::ReadOnly);
  if (!copy.WarStream || copy.EntryCount != state.EntryCount) std::abort();
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    tarvex::ReadEntry(state, i);
    tarvex::ReadEntry(copy, i);
    if (state.EntryBuffer != copy.EntryBuffer) std::abort();
  }
  for (const tarvex::TArchiveProblem& problem : tarvex::CheckArchiveLayout(copy)) {
    if (problem.kind == tarvex::TProblemKind::Unused) std::abort();
  }
  return 0;
}
