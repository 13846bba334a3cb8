/*
 * Plays the part of windows and dialogs on a terminal: texts go to the two streams, and questions
 * and file choices are answered from fields set beforehand. In a dry run the planned writes are
 * printed instead. The progress class keeps one line up to date, holding back redraws that come
 * too fast and catching up at the end.
 */
#include "cli/console_front_end.h"

#include <filesystem>
#include <ostream>

#include "cli/entry_names.h"
#include "cli/shared_options.h"
#include "platform/platform.h"

namespace tarvex::cli {

void TConsoleFrontEnd::SetStatusText(const std::string& text) {
  // Kept even when nothing is printed, so a caller that silenced the output can still report the
  // text.
  lastStatus = text;
  if (printStatus) {
    Told(out_) << text << '\n';
  } else if (detailStatus) {
    Detail(err_) << text << '\n';
  }
}

bool TConsoleFrontEnd::AskYesNo(const std::string& text) {
  // A No is the reason the command stops; a Yes only news.
  if (answerYes) {
    Told(err_) << text << " Yes\n";
  } else {
    err_ << text << " No (use --yes to answer Yes)\n";
  }
  return answerYes;
}

void TConsoleFrontEnd::ShowErrorDialog(const std::string& caption, const std::string& text) {
  errorShown = true;
  std::string oneLine;
  // Line feeds become spaces and carriage returns vanish, so "A\r\nB" is shown as "A B".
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

void TConsoleFrontEnd::PlannedWrite(std::int32_t index, std::int64_t offset, std::int64_t size,
                                    bool appended) {
  std::string name;
  // An index outside the table is still reported, with empty parentheses for the name.
  if (dryRunOf && index >= 0 && static_cast<std::size_t>(index) < dryRunOf->WarEntries.size()) {
    name = EscapedName(dryRunOf->WarEntries[static_cast<std::size_t>(index)].NameText());
  }
  out_ << "Would write entry " << index << " (" << name << "): " << size << " bytes "
       << (appended ? "appended at offset " : "in place at offset ") << offset << '\n';
}

void TConsoleFrontEnd::PlannedNewEntry(std::int32_t index, const std::string& name,
                                       std::int64_t offset, std::int64_t size) {
  out_ << "Would write entry " << index << " (" << EscapedName(name) << "): " << size
       << " bytes appended at offset " << offset << '\n';
}

TConsoleProgress::TConsoleProgress(std::ostream* out, TClock clock)
    : out_(Loudness() == TLoudness::Quiet ? nullptr : out), clock_(std::move(clock)) {}

void TConsoleProgress::BeginProgress() {
  // Forgetting the last run lets the first percentage of the next one be drawn at once.
  lastDrawn_.reset();
  drawn_.reset();
  latest_.reset();
}

void TConsoleProgress::EndProgress() {
  // If nothing was drawn, there is no line to finish.
  if (!out_ || !drawn_) return;
  // The final percentage may have been held back by the redraw gap. `latest_` is set before every
  // draw, so it has a value here.
  if (latest_ != drawn_) Draw(*latest_);
  *out_ << '\n' << std::flush;
}

void TConsoleProgress::ShowPercent(std::uint8_t percent) {
  if (!out_) return;
  latest_ = percent;
  if (drawn_ == percent) return;
  const auto now = clock_();
  // If 10 is drawn at 0 ms, 11 at 40 ms is only remembered, while 12 at 100 ms is drawn, as the
  // gap is then no longer less than 100.
  if (lastDrawn_ && now - *lastDrawn_ < RedrawGap) return;
  lastDrawn_ = now;
  Draw(percent);
}

void TConsoleProgress::Draw(std::uint8_t percent) {
  *out_ << '\r' << PercentText(percent) << std::flush;
  drawn_ = percent;
}

bool TConsoleProgress::EscapePressed() {
  return platform::TInterruptHook::TakeInterrupt();
}

}  // namespace tarvex::cli
