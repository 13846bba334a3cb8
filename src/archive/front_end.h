#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/version.h"

namespace tarvex {

inline constexpr std::string_view ProductName = "Tarvanix Data EX";
inline constexpr std::string_view ProductVersion = "v" TARVEX_VERSION;
// Caption of every Yes/No question, and the name of the pack's third entry.
inline constexpr std::string_view ProductTitle = "Tarvanix Data EX v" TARVEX_VERSION;

// What the core needs from whoever drives it: the window, the command-line tool or a test.
class TFrontEnd {
 public:
  virtual ~TFrontEnd() = default;

  // Status panel 0: the one-line outcome of the last command.
  virtual void SetStatusText(const std::string& text) = 0;

  // A modal Yes/No question without icon, captioned ProductTitle. True for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;

  // A modal error dialog with an error icon and an OK button.
  virtual void ShowErrorDialog(const std::string& caption, const std::string& text) = 0;

  // A modal message box with one OK button and no icon.
  virtual void ShowAppMessage(const std::string& text) = 0;

  // The open dialog. `filter` is "Display text|pattern". Nothing when the user cancels.
  virtual std::optional<std::string> ChooseFileToOpen(const std::string& filter,
                                                      const std::string& defaultExtension) = 0;

  // The save dialog, proposing `fileName`. Nothing when the user cancels.
  virtual std::optional<std::string> ChooseFileToSave(const std::string& filter,
                                                      const std::string& defaultExtension,
                                                      const std::string& fileName) = 0;

  // The folder the open dialog starts in next time.
  virtual void SetOpenDialogFolder(const std::string& folder) = 0;

  virtual void SetWindowCaption(const std::string& caption) = 0;

  // The directory table was read afresh (or cleared): the entry list is to be rebuilt from it.
  virtual void EntryListReset() = 0;
  // The entries of one change were just written through the one write path: an undo takes them
  // back together.
  virtual void EntriesWritten(const std::vector<std::int32_t>& /*indices*/) {}

  // True when writes to the archive are only to be planned (a dry run): the one write path then
  // tells each entry it would write through PlannedWrite (its bytes' place and count, and whether
  // they would be appended) and writes nothing, not even a journal.
  virtual bool PlansOnly() const { return false; }
  virtual void PlannedWrite(std::int32_t /*index*/, std::int64_t /*offset*/, std::int64_t /*size*/,
                            bool /*appended*/) {}
  // The same for an entry a dry run would add, which the table does not hold yet.
  virtual void PlannedNewEntry(std::int32_t index, const std::string& /*name*/, std::int64_t offset,
                               std::int64_t size) {
    PlannedWrite(index, offset, size, true);
  }
};

}  // namespace tarvex
