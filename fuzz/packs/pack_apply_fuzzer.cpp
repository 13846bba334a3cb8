// Applies a fuzzed payload, packed as an update pack, to a fuzzed archive, answering Yes to every
// question. Afterwards no journal is left and the records of the archive's entries still carry
// their names: a pack changes entries' bytes, sizes and places, never the directory around them.
// Input: length of the archive (2 bytes), the archive, then the payload.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "archive/var_const.h"
#include "packs/info_text.h"
#include "packs/pack_commands.h"
#include "packs/pack_zip_writer.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace {

class TQuietProgress : public tarvex::TPackProgress {
 public:
  void BeginProgress() override {}
  void EndProgress() override {}
  void ShowPercent(std::uint8_t) override {}
  void LetEventsThrough() override {}
  bool EscapePressed() override { return false; }
};

constexpr const char* Password = "fuzz-password";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t archiveLength = static_cast<std::size_t>(data[0] | (data[1] << 8));
  if (archiveLength > size - 2) archiveLength = size - 2;
  const std::string folder = tarvex::fuzzing::ScratchFolder();
  const std::string path = folder + "/WARAPPLY.DIR";
  const std::string pack = folder + "/APPLY.QVK";
  tarvex::WriteWholeFile(path, {data + 2, archiveLength});
  tarvex::RemoveFileIfPresent(path + "-journal");
  tarvex::RemoveFileIfPresent(pack);
  tarvex::AddZipEntry(pack, true, tarvex::DataEntryName,
                      {data + 2 + archiveLength, size - 2 - archiveLength}, std::string(Password),
                      {});

  tarvex::TVarConst state(folder);
  state.FreeSpaceOf = [](const std::string&) { return std::optional<std::uint64_t>(1u << 30); };
  tarvex::TQuietFrontEnd frontEnd(true);
  frontEnd.openFile = pack;
  tarvex::OpenWarDIR(state, frontEnd, path);
  if (state.EntryCount == 0) return 0;
  const std::vector<tarvex::TWarDirEntry> before(state.WarEntries.begin(),
                                                 state.WarEntries.begin() + state.EntryCount);
  TQuietProgress progress;
  try {
    tarvex::LoadUpdatePack(state, frontEnd, progress, Password);
  } catch (const tarvex::StreamError&) {
  }
  if (tarvex::FileExists(path + "-journal")) std::abort();

  tarvex::TVarConst reopened(folder);
  state.WarStream.reset();
  tarvex::OpenWarDIR(reopened, frontEnd, path);
  if (reopened.EntryCount < static_cast<std::int32_t>(before.size())) std::abort();
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!(reopened.WarEntries[i].Name == before[i].Name)) std::abort();
    if (!(reopened.WarEntries[i] == state.WarEntries[i])) std::abort();
  }
  return 0;
}
