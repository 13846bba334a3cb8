#pragma once

// A front end for runs with nobody to ask: it shows nothing, answers every question alike and
// lets the open dialog pick a file given beforehand. Benchmarks and fuzz targets drive the core
// with it.

#include <optional>
#include <string>

#include "archive/front_end.h"

namespace tarvex {

class TQuietFrontEnd : public TFrontEnd {
 public:
  explicit TQuietFrontEnd(bool answer = false) : answer_(answer) {}

  std::optional<std::string> openFile;  // what the open dialog picks

  void SetStatusText(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return answer_; }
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

 private:
  bool answer_;
};

}  // namespace tarvex
