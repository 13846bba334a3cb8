// Opens fuzzed bytes as an archive and reads every entry the directory lists. Its seeds, the
// demo archive and a small one, it writes itself (see seed_writing.h).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../scratch_folder.h"
#include "../seed_writing.h"
#include "archive/archive_builder.h"
#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/quiet_front_end.h"
#include "archive/var_const.h"
#include "demo/demo_archive.h"
#include "support/file_io.h"
#include "support/stream_error.h"

// Feeds arbitrary bytes to the archive open and the entry reads, with no check on what comes back:
// a run fails only by crashing or by an exception that escapes. libFuzzer calls the initializer
// once, where seeds are written if asked for, and then the second function for each input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tarvex::fuzzing::WriteSeedsIfAsked(*argc, *argv, [](const std::string& folder) {
    tarvex::fuzzing::WriteSeed(folder, "demo.dir", tarvex::BuildWarArchive(tarvex::DemoEntries()));
    // The last entry has neither name nor bytes, which gives the fuzzer an empty record to start
    // from.
    tarvex::fuzzing::WriteSeed(folder, "three.dir",
                               tarvex::BuildWarArchive({{"FIRST.STR", {'0', '1', '2', '3'}},
                                                        {"TITLE.BMP", {'B', 'M', 0, 0, 0, 0}},
                                                        {"", {}}}));
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = tarvex::fuzzing::ScratchFolder() + "/WARFUZZ.DIR";
  tarvex::WriteWholeFile(path, {data, size});
  tarvex::TVarConst state(tarvex::fuzzing::ScratchFolder());
  tarvex::TQuietFrontEnd frontEnd;
  tarvex::OpenWarDIR(state, frontEnd, path);
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    // Caught inside the loop, so one unreadable entry does not keep the later ones from being
    // read.
    try {
      tarvex::ReadEntry(state, i);
    } catch (const tarvex::StreamError&) {
    }
  }
  return 0;
}
