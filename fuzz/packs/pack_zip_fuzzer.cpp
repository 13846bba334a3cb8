// Writes fuzzed bytes as a pack file and extracts its DATA as the Load command does.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../scratch_folder.h"
#include "packs/info_text.h"
#include "packs/pack_commands.h"
#include "packs/pack_payload.h"
#include "packs/pack_zip_reader.h"
#include "support/file_io.h"

namespace {

std::string ScratchFile() {
  return tarvex::fuzzing::ScratchFolder() + "/FUZZ.QVK";
}

// Keeps a zip bomb within the fuzzer's memory limit.
constexpr std::uint64_t FuzzMaxBytes = 16 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvex::WriteWholeFile(ScratchFile(), {data, size});
  tarvex::TByteBuffer payload;
  int lastPercent = -1;
  const auto result = tarvex::ExtractZipEntry(
      ScratchFile(), tarvex::DataEntryName, tarvex::DefaultPackPassword, payload,
      [&](int percent) {
        if (percent < 0 || percent > 100) std::abort();
        lastPercent = percent;
      },
      FuzzMaxBytes);
  if (result != tarvex::TZipReadResult::Extracted) {
    if (!payload.empty()) std::abort();
    return 0;
  }
  if (payload.size() > FuzzMaxBytes || lastPercent != 100) std::abort();
  tarvex::TPackPayloadReader reader(payload);
  tarvex::TPackRecord next;
  while (reader.Next(next) == tarvex::TPayloadStep::Record) {
  }
  return 0;
}
