#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "archive/front_end.h"

namespace tarvex::cli {

// The command line's answers to the core: status texts are printed, questions answered as told,
// the file dialogs answered with paths given on the command line.
class TConsoleFrontEnd : public TFrontEnd {
 public:
  TConsoleFrontEnd(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  bool answerYes = false;
  std::optional<std::string> fileToOpen;
  // The save dialog answers with this folder joined to the name it proposes.
  std::optional<std::string> saveFolder;
  bool printStatus = true;

  std::string lastStatus;
  bool errorShown = false;

  void SetStatusText(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void ShowErrorDialog(const std::string& caption, const std::string& text) override;
  void ShowAppMessage(const std::string& text) override;
  std::optional<std::string> ChooseFileToOpen(const std::string& filter,
                                              const std::string& defaultExtension) override;
  std::optional<std::string> ChooseFileToSave(const std::string& filter,
                                              const std::string& defaultExtension,
                                              const std::string& fileName) override;
  void SetOpenDialogFolder(const std::string&) override {}
  void SetWindowCaption(const std::string&) override {}
  void EntryListReset() override {}

 private:
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace tarvex::cli
