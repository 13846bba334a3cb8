/*
 * Stands in for the user interface in tests: calls from the core are logged in public fields, and
 * questions and file dialogs are answered without a user. A test fills the answers before it runs
 * the core and reads the logs afterwards. The logs keep call order and are not cleared here, so a
 * reused object still holds the earlier entries.
 */
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "archive/front_end.h"

namespace tarvex::testing {

// Records what the core says and answers its questions and dialogs from queues set by the test.
class TFakeFrontEnd : public TFrontEnd {
 public:
  std::vector<std::string> statuses;
  std::vector<std::string> questions;
  std::vector<std::string> errors;  // "caption: text"
  std::vector<std::string> messages;
  std::vector<std::string> openFilters;
  std::vector<std::string> proposedSaveNames;
  std::string caption;
  std::string openFolder;
  int listResets = 0;

  bool answer = true;                                // to every question
  // An element may itself be nullopt, which lets a test cancel one dialog and still answer the
  // next.
  std::deque<std::optional<std::string>> openFiles;  // empty: cancel
  std::deque<std::optional<std::string>> saveFiles;  // empty: cancel

  // The latest status text, or an empty string before the first one.
  std::string status() const { return statuses.empty() ? std::string() : statuses.back(); }

  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  void ShowErrorDialog(const std::string& c, const std::string& text) override {
    errors.push_back(c + ": " + text);
  }
  void ShowAppMessage(const std::string& text) override { messages.push_back(text); }
  std::optional<std::string> ChooseFileToOpen(const std::string& filter,
                                              const std::string&) override {
    // Logged before the queue is looked at, so a cancelled dialog leaves its filter here too.
    openFilters.push_back(filter);
    if (openFiles.empty()) return std::nullopt;
    // Copied out first, because pop_front destroys the element that front refers to.
    auto next = openFiles.front();
    openFiles.pop_front();
    return next;
  }
  std::optional<std::string> ChooseFileToSave(const std::string&, const std::string&,
                                              const std::string& fileName) override {
    proposedSaveNames.push_back(fileName);
    if (saveFiles.empty()) return std::nullopt;
    auto next = saveFiles.front();
    saveFiles.pop_front();
    return next;
  }
  void SetOpenDialogFolder(const std::string& folder) override { openFolder = folder; }
  void SetWindowCaption(const std::string& text) override { caption = text; }
  void EntryListReset() override { ++listResets; }
};

}  // namespace tarvex::testing
