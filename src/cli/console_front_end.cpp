#include "cli/console_front_end.h"

#include <filesystem>
#include <ostream>

namespace tarvex::cli {

void TConsoleFrontEnd::SetStatusText(const std::string& text) {
  lastStatus = text;
  if (printStatus) out_ << text << '\n';
}

bool TConsoleFrontEnd::AskYesNo(const std::string& text) {
  err_ << text << (answerYes ? " Yes" : " No (use --yes to answer Yes)") << '\n';
  return answerYes;
}

void TConsoleFrontEnd::ShowErrorDialog(const std::string& caption, const std::string& text) {
  errorShown = true;
  std::string oneLine;
  for (char c : text) {
    if (c == '\n') {
      oneLine.push_back(' ');
    } else if (c != '\r') {
      oneLine.push_back(c);
    }
  }
  err_ << caption << ": " << oneLine << '\n';
}

void TConsoleFrontEnd::ShowAppMessage(const std::string& text) {
  err_ << text << '\n';
}

std::optional<std::string> TConsoleFrontEnd::ChooseFileToOpen(const std::string&,
                                                              const std::string&) {
  return fileToOpen;
}

std::optional<std::string> TConsoleFrontEnd::ChooseFileToSave(const std::string&,
                                                              const std::string&,
                                                              const std::string& fileName) {
  if (!saveFolder) return std::nullopt;
  return (std::filesystem::path(*saveFolder) / fileName).string();
}

}  // namespace tarvex::cli
