// File > Edit Externally: entries handed out to other programs as files of the user's private
// folder, watched, and brought back into the archive, after a question, when they are saved.

#include <QProcess>
#include <QTimer>
#include <exception>
#include <filesystem>
#include <limits>

#include "archive/entry_data.h"
#include "imaging/picture_formats.h"
#include "support/file_io.h"
#include "support/settings.h"
#include "ui/entry_list.h"
#include "ui/external_edits.h"
#include "ui/main_window.h"
#include "ui/ui_text.h"

namespace tarvex {

namespace {

QString Caption(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The name of an entry's file: its safe name, a text with ".txt" after it unless it has that
// already, so that the desktop knows what opens it.
std::string HandedOutFileName(const std::string& entryName, TEntryKind kind) {
  std::string name = SafeEntryFileName(entryName);
  const QString lower = QString::fromStdString(name).toLower();
  if (kind == TEntryKind::ekText && !lower.endsWith(QStringLiteral(".txt"))) name += ".txt";
  return name;
}

}  // namespace

void TF_Main::BuildExternalEdits() {
  const std::string folder =
      (std::filesystem::path(state_.WorkFile).parent_path() / "tarvex-edits").string();
  externalEdits_ = std::make_unique<TExternalEdits>(folder);
  connect(externalEdits_.get(), &TExternalEdits::Changed, this,
          [this](const THandedOutEntry& entry) { OfferExternalChange(entry); });
}

void TF_Main::FollowArchiveForExternalEdits() {
  // The same archive opened anew is followed anew too: what changed meanwhile is offered.
  externalEdits_->SetArchive(state_.WarStream ? state_.WarStream->ResolvedPath() : std::string());
}

void TF_Main::EditExternally() {
  if (!state_.WarStream) return;
  std::vector<std::int32_t> entries = SelectedEntries();
  if (entries.size() <= 1) {
    entries.clear();
    if (const auto current = CurrentEntry()) entries.push_back(*current);
  }
  if (entries.empty()) return;
  QStringList command = QProcess::splitCommand(QString::fromStdString(ExternalEditorCommand()));
  const QString program = command.isEmpty() ? QString() : command.takeFirst();
  for (const std::int32_t index : entries) {
    const std::string name = state_.WarEntries[std::size_t(index)].NameText();
    const QString shownName = TextOfEntryName(name);
    ReadEntry(state_, index);
    const std::string path = externalEdits_->HandOut(
        index, name, HandedOutFileName(name, EntryKindOf(name)), state_.EntryBuffer);
    const QString file = PathFromCore(path);
    const bool started = program.isEmpty()
                             ? services_->OpenLocalFile(file)
                             : services_->StartProgram(program, command + QStringList{file});
    if (!started) {
      const QString who = program.isEmpty() ? tr("no program of the desktop opens it")
                                            : tr("%1 cannot be started").arg(program);
      SetStatus(shownName + tr(" Not Opened: ") + who);
      return;
    }
    SetStatus(shownName + tr(" Opened in another program: %1").arg(file));
  }
}

void TF_Main::OfferExternalChange(const THandedOutEntry& entry) {
  // One question at a time, and none while a long command runs: asked again a moment later.
  if (offeringExternalChange_ || LongCommandRunning()) {
    QTimer::singleShot(TExternalEdits::QuietMilliseconds, this,
                       [this, entry] { OfferExternalChange(entry); });
    return;
  }
  if (!state_.WarStream || state_.WarStream->ResolvedPath() != externalEdits_->Archive()) return;
  offeringExternalChange_ = true;
  Command([this, &entry] { BringBackExternalEdit(entry); });
  offeringExternalChange_ = false;
}

void TF_Main::BringBackExternalEdit(const THandedOutEntry& entry) {
  // The entry is found by its index, or by its name when the directory changed meanwhile.
  std::optional<std::int32_t> found;
  if (entry.index < state_.EntryCount &&
      state_.WarEntries[std::size_t(entry.index)].NameText() == entry.entryName) {
    found = entry.index;
  }
  for (std::int32_t index = 0; !found && index < state_.EntryCount; ++index) {
    if (state_.WarEntries[std::size_t(index)].NameText() == entry.entryName) found = index;
  }
  const QString shownName = TextOfEntryName(entry.entryName);
  if (!found) {
    externalEdits_->MarkSeen(entry.path);
    SetStatus(shownName + tr(" Not Imported: the entry is no longer in the archive"));
    return;
  }
  const std::int32_t index = *found;
  const QString question = tr("Bring the changes to %1 back into the archive?").arg(shownName);
  // The editor's typing in the same entry is settled first; kept, the file is offered again at
  // its next change.
  if (textEntry_ == index && TextEdited() && !SettleTextEdits()) return;
  const TEntryKind kind = EntryKindOf(entry.entryName);
  const std::optional<std::int32_t> shown = CurrentEntry();
  const std::size_t changesBefore = writes_.size();
  // Seen whatever the answer: a No is not asked again until the next save.
  externalEdits_->MarkSeen(entry.path);
  bool written = false;
  if (kind == TEntryKind::ekBitmap) {
    // Through Import Picture's checks: an indexed picture keeps its palette, any other is reduced.
    written = ImportPictureFile(index, PathFromCore(entry.path), question);
  } else {
    const std::optional<std::uint64_t> size = RegularFileSize(entry.path);
    if (!size || *size > std::uint64_t(std::numeric_limits<std::int32_t>::max())) {
      SetStatus(shownName + tr(" Not Imported: the file cannot be read"));
      return;
    }
    std::vector<std::uint8_t> bytes;
    ReadWholeRegularFile(entry.path, bytes, state_.WarStream->Identity());
    if (kind == TEntryKind::ekPcx) {
      // The bytes as read are what is checked: written into the working file and decoded.
      TRemoveFileOnExit workFile(state_.WorkFile);
      WritePrivateFile(state_.WorkFile, bytes);
      std::unique_ptr<TUniDIB> raster;
      if (PictureFormatOf(TPictureKind::Pcx).read(state_.WorkFile, raster) != prDecoded) {
        SetStatus(shownName + tr(" Not Imported: the picture cannot be read"));
        return;
      }
    }
    written = services_->Question(this, Caption(ProductTitle), question) &&
              UpdateWARfromStream(state_, *this, std::uint16_t(index), bytes);
    if (written) ShowAnewIfWritten(shown, changesBefore);
  }
  if (written) SetStatus(shownName + tr(" Brought back from %1").arg(PathFromCore(entry.path)));
  LV->viewport()->update();
  RefreshUndoAction();
}

}  // namespace tarvex
