#pragma once

// A front end for the fuzz targets that change an archive: it answers every question Yes and
// shows nothing.

#include <optional>
#include <string>

#include "archive/front_end.h"

namespace tarvex::fuzzing {

class TAnsweringFrontEnd : public TFrontEnd {
 public:
  std::optional<std::string> openFile;  // what the open dialog picks

  void SetStatusText(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return true; }
  void ShowErrorDialog(const std::string&, const std::string&) override {}
  void ShowAppMessage(const std::string&) override {}
  std::optional<std::string> ChooseFileToOpen(const std::string&, const std::string&) override {
    return openFile;
  }
  std::optional<std::string> ChooseFileToSave(const std::string&, const std::string&,
                                              const std::string&) override {
    return std::nullopt;
  }
  void SetOpenDialogFolder(const std::string&) override {}
  void SetWindowCaption(const std::string&) override {}
  void EntryListReset() override {}
};

}  // namespace tarvex::fuzzing
