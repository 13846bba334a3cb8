// Opens fuzzed bytes as an archive and reads every entry the directory lists.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../scratch_folder.h"
#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/var_const.h"
#include "support/file_io.h"
#include "support/stream_error.h"

namespace {

class TSilentFrontEnd : public tarvex::TFrontEnd {
 public:
  void SetStatusText(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
  void ShowErrorDialog(const std::string&, const std::string&) override {}
  void ShowAppMessage(const std::string&) override {}
  std::optional<std::string> ChooseFileToOpen(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseFileToSave(const std::string&, const std::string&,
                                              const std::string&) override {
    return std::nullopt;
  }
  void SetOpenDialogFolder(const std::string&) override {}
  void SetWindowCaption(const std::string&) override {}
  void EntryListReset() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = tarvex::fuzzing::ScratchFolder() + "/WARFUZZ.DIR";
  tarvex::WriteWholeFile(path, {data, size});
  tarvex::TVarConst state(tarvex::fuzzing::ScratchFolder());
  TSilentFrontEnd frontEnd;
  tarvex::OpenWarDIR(state, frontEnd, path);
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    try {
      tarvex::ReadEntry(state, i);
    } catch (const tarvex::StreamError&) {
    }
  }
  return 0;
}
