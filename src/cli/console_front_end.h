#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "archive/front_end.h"
#include "archive/var_const.h"
#include "packs/pack_progress.h"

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
  // Printed on standard output; when not, shown on standard error with --verbose unless the verb
  // prints the texts it needs itself.
  bool printStatus = true;
  bool detailStatus = true;
  // A dry run of writes to this archive: each one planned is told on standard output instead.
  const TVarConst* dryRunOf = nullptr;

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
  bool PlansOnly() const override { return dryRunOf != nullptr; }
  void PlannedWrite(std::int32_t index, std::int64_t offset, std::int64_t size,
                    bool appended) override;
  void PlannedNewEntry(std::int32_t index, const std::string& name, std::int64_t offset,
                       std::int64_t size) override;

 private:
  std::ostream& out_;
  std::ostream& err_;
};

// The percentage of a long command on standard error while it is a terminal (`out` given),
// redrawn at most ten times a second, and not at all with -q. The last percentage reached is
// drawn before the progress ends.
class TConsoleProgress : public TPackProgress {
 public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;
  explicit TConsoleProgress(std::ostream* out, TClock clock = std::chrono::steady_clock::now);

  void BeginProgress() override;
  void EndProgress() override;
  void ShowPercent(std::uint8_t percent) override;
  void LetEventsThrough() override {}
  bool EscapePressed() override;

  static constexpr std::chrono::milliseconds RedrawGap{100};

 private:
  void Draw(std::uint8_t percent);

  std::ostream* out_;
  TClock clock_;
  std::optional<std::chrono::steady_clock::time_point> lastDrawn_;
  std::optional<std::uint8_t> drawn_;
  std::optional<std::uint8_t> latest_;
};

}  // namespace tarvex::cli
