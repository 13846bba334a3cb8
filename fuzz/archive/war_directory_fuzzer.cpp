// Opens fuzzed bytes as an archive and reads every entry the directory lists.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../scratch_folder.h"
#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "archive/var_const.h"
#include "support/file_io.h"
#include "support/stream_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = tarvex::fuzzing::ScratchFolder() + "/WARFUZZ.DIR";
  tarvex::WriteWholeFile(path, {data, size});
  tarvex::TVarConst state(tarvex::fuzzing::ScratchFolder());
  tarvex::TQuietFrontEnd frontEnd;
  tarvex::OpenWarDIR(state, frontEnd, path);
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    try {
      tarvex::ReadEntry(state, i);
    } catch (const tarvex::StreamError&) {
    }
  }
  return 0;
}
