#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <algorithm>
#include <exception>

#include "archive/entry_data.h"
#include "archive/open_archive.h"
#include "archive/undo_history.h"
#include "packs/pack_commands.h"
#include "paste/clipboard_paste.h"
#include "support/file_io.h"
#include "support/folders.h"
#include "support/formatting.h"
#include "support/settings.h"
#include "ui/core_texts.h"
#include "ui/entry_list.h"
#include "ui/hex_view.h"
#include "ui/long_command.h"
#include "ui/main_window.h"
#include "ui/picture_view.h"
#include "ui/recent_archives.h"
#include "ui/status_bar.h"
#include "ui/text_editor.h"
#include "ui/text_search_panel.h"
#include "ui/ui_text.h"
#include "widgets/about_box.h"
#include "widgets/clipboard_exchange.h"
#include "widgets/mru_file_list.h"

namespace tarvex {

namespace {

QString Caption(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A PackPassword setting that could not be read stops the pack commands before they change
// anything: they never fall back to the default password for it.
bool RefusedForPassword(const TReadOnlySettings& settings, TFrontEnd& frontEnd) {
  if (settings.PackPasswordError.empty()) return false;
  frontEnd.ShowAppMessage(settings.PackPasswordError);
  return true;
}

}  // namespace

void TF_Main::Command(const std::function<void()>& body) {
  if (longCommand_) return;
  try {
    body();
  } catch (const std::exception& failure) {
    ShowErrorBox(TextFromCore(failure.what()));
  }
  RefreshUndoAction();
}

void TF_Main::RefreshUndoAction(bool readBack) {
  if (longCommand_ || !M_Undo) return;
  QString what;
  QString refusal;
  if (TextEdited() && M->document()->isUndoAvailable()) {
    what = tr("Typing");
  } else if (!state_.History) {
    refusal = tr("Nothing to undo");
  } else {
    refusal = TranslatedCoreText(TextFromCore(state_.History->UndoRefusal(state_, readBack)));
    what = TranslatedCoreText(StatusTextFromCore(state_.History->NextUndoLabel(), eightBitNames_));
  }
  const QString text = what.isEmpty() ? tr("&Undo") : tr("&Undo ") + what;
  M_Undo->setText(text);
  M_Undo->setEnabled(refusal.isEmpty());
  M_Undo->setToolTip(refusal.isEmpty() ? QString(text).remove(u'&') : refusal);
}

void TF_Main::ShowErrorBox(const QString& message) {
  services_->Error(this, QCoreApplication::applicationName(), ErrorBoxText(message));
}

std::optional<std::int32_t> TF_Main::EntryOfRow(int row) const {
  if (row < 0 || row >= LV->count()) return std::nullopt;
  const int index = LV->item(row)->data(EntryIndexRole).toInt();
  if (index < 0 || index >= state_.EntryCount) return std::nullopt;
  return index;
}

int TF_Main::RowOfEntry(std::int32_t index) const {
  for (int row = 0; row < LV->count(); ++row) {
    if (LV->item(row)->data(EntryIndexRole).toInt() == index) return row;
  }
  return -1;
}

std::optional<std::int32_t> TF_Main::CurrentEntry() const {
  const int row = LV->currentRow();
  if (row < 0 || row >= LV->count() || LV->item(row)->isHidden()) return std::nullopt;
  return EntryOfRow(row);
}

bool TF_Main::AnyEntrySelected() const {
  if (!LV->selectionModel() || !LV->selectionModel()->hasSelection()) return false;
  // Rows hidden by the filter do not count.
  if (FilterText().isEmpty()) return true;
  const QModelIndexList selected = LV->selectionModel()->selectedIndexes();
  return std::any_of(selected.begin(), selected.end(),
                     [this](const QModelIndex& row) { return !LV->isRowHidden(row.row()); });
}

std::vector<std::int32_t> TF_Main::SelectedEntries() const {
  // Rows hidden by the filter do not count, whatever their selection; the entries come in the
  // directory's order, whatever the list's.
  std::vector<std::int32_t> selected;
  for (int row = 0; row < LV->count(); ++row) {
    const QListWidgetItem* item = LV->item(row);
    if (!item->isSelected() || item->isHidden()) continue;
    if (const auto index = EntryOfRow(row)) selected.push_back(*index);
  }
  std::sort(selected.begin(), selected.end());
  return selected;
}

void TF_Main::OpenWarDIR() {
  if (!SettleTextEdits()) return;
  tarvex::OpenWarDIR(state_, *this);
  tarvex::OfferToSetJournalAside(state_, *this);
}

void TF_Main::OpenWarDIRfromMRU(QObject* sender, const std::string& fileName) {
  if (!FileExists(fileName)) return;
  // Staying where the editor's changes are puts the picked path back where it was listed.
  const auto stay = [this, sender, &fileName] {
    const auto* item = dynamic_cast<const TMRUMenuItem*>(sender);
    const qsizetype at =
        item ? std::clamp<qsizetype>(item->ItemNumber - 1, 0, MRU->Files.size()) : 0;
    if (MRU->RemoveOnClick && !MRU->Files.contains(PathFromCore(fileName))) {
      MRU->Files.insert(at, PathFromCore(fileName));
      MRU->RebuildMenu();
    }
  };
  if (!SettleTextEditsOrStay(stay)) return;
  OD.fileName = PathFromCore(fileName);
  // The archive open now enters the list (when its file exists), then the picked one opens.
  tarvex::OpenWarDIRfromMRU(*MRU, state_, *this, OD.fileName);
  tarvex::OfferToSetJournalAside(state_, *this);
}

void TF_Main::ExtractEntry() {
  const auto selected = SelectedEntries();
  if (selected.empty()) return;
  std::vector<std::string> refusals;
  tarvex::ExtractEntry(state_, *this, selected, &refusals);
  // The status shows the last entry's outcome only: the refused ones are named once more at the
  // end.
  if (selected.size() > 1 && !refusals.empty()) {
    std::string said = PlainDecimal(static_cast<std::int64_t>(selected.size() - refusals.size())) +
                       " of " + PlainDecimal(static_cast<std::int64_t>(selected.size())) +
                       " entries saved";
    for (const std::string& refusal : refusals) said += "; " + refusal;
    ShowAppMessage(said);
  }
}

void TF_Main::ImportEntry() {
  const auto target = CurrentEntry();
  if (!target) return;
  openDialogCancelled_ = false;
  tarvex::ImportEntry(state_, *this, *target, ImportSource::AskForFile);
  if (openDialogCancelled_) return;
  LV->viewport()->update();
  ShowCurrentEntry();
}

void TF_Main::UndoChange() {
  // Typing not yet written back is newer than any change of the archive: it goes first.
  if (TextEdited() && M->document()->isUndoAvailable()) {
    M->undo();
    return;
  }
  if (!state_.History) return;
  // The entry on display, else the current one, shows its restored bytes afterwards.
  std::optional<std::int32_t> shown = textEntry_ ? textEntry_ : pictureEntry_;
  if (!shown) shown = CurrentEntry();
  std::vector<std::vector<std::int32_t>> writes = writes_;
  rereadingDirectory_ = true;
  bool undone = false;
  try {
    undone = state_.History->Undo(state_, *this);
  } catch (...) {
    rereadingDirectory_ = false;
    throw;
  }
  rereadingDirectory_ = false;
  if (!undone) return;
  // Reading the directory again ended the marks: all but the undone command's come back.
  for (std::size_t step = 0; step < state_.History->LastUndoneSteps() && !writes.empty(); ++step) {
    // A change of the directory's shape renumbered the marks before it: they come back as they
    // were.
    if (const auto before = marksBeforeShape_.find(writes.size());
        before != marksBeforeShape_.end()) {
      writes = before->second;
    } else {
      writes.pop_back();
    }
  }
  marksBeforeShape_.erase(marksBeforeShape_.upper_bound(writes.size()), marksBeforeShape_.end());
  writes_ = std::move(writes);
  for (const std::vector<std::int32_t>& change : writes_)
    written_.insert(change.begin(), change.end());
  // The directory was read again, which empties the list's selection; the status keeps saying
  // what was undone.
  const QString undoneText = SB->PanelText(0);
  if (shown && *shown < state_.EntryCount && RowOfEntry(*shown) >= 0) {
    LV->setCurrentRow(RowOfEntry(*shown), QItemSelectionModel::ClearAndSelect);
    ShowCurrentEntry();
  }
  SetStatus(undoneText);
}

QImage TF_Main::ShownPictureOf(std::int32_t index) const {
  return pictureEntry_ == index ? img->Picture() : QImage();
}

void TF_Main::AppendEditorLines(const QString& text) {
  // The text's lines become the editor's last lines: a line break that ends the text ends its
  // last line, it does not begin another.
  QString lines = text;
  if (lines.endsWith(QStringLiteral("\r\n"))) {
    lines.chop(2);
  } else if (lines.endsWith(u'\n') || lines.endsWith(u'\r')) {
    lines.chop(1);
  }
  M->appendPlainText(lines);
}

void TF_Main::Copy2Clipboard(QObject*) {
  if (!AnyEntrySelected()) return;
  const auto current = CurrentEntry();
  if (!current) return;
  const TCopyDecision decision = CopyDecisionFor(
      state_.WarEntries[static_cast<std::size_t>(*current)], ShownPictureOf(*current));
  if (!decision.picture.isNull()) PutPictureOnClipboard(decision.picture);
  SetStatusText(decision.statusText);
}

void TF_Main::PasteClipboard(QObject* sender) {
  if (!AnyEntrySelected()) return;
  const auto current = CurrentEntry();
  if (!current) return;
  const std::int32_t index = *current;
  const TWarDirEntry& record = state_.WarEntries[static_cast<std::size_t>(index)];
  // Only a picture entry needs the bitmap, which the clipboard may have to convert first.
  const std::optional<QImage> bitmap =
      PasteTargetOf(record) == TPasteTarget::Bitmap ? ClipboardBitmap() : std::nullopt;
  const TPasteResult result =
      tarvex::PasteClipboard(state_, *this, index, ShownPictureOf(index), bitmap,
                             sender == SB_PASTE ? TPasteMode::Plain : TPasteMode::Stretched,
                             [this, index](const QImage& pasted) { ShowPicture(index, pasted); });
  if (result.archiveWritten) LV->viewport()->update();
  if (result.appendText) {
    if (textEntry_ != index) {
      // The editor holds no text of this entry (its name is not that of a text entry).
      SetStatus(TextOfEntryName(record.NameText()) +
                tr(" Not Pasted: its text is not in the editor"));
      return;
    }
    AppendEditorLines(ClipboardText());
  }
}

void TF_Main::LoadUpdatePack() {
  if (RefusedForPassword(readOnlySettings_, *this) || !SettleTextEdits()) return;
  const std::size_t changesBefore = writes_.size();
  const std::optional<std::int32_t> shown = CurrentEntry();
  TPackCommandResult result = TPackCommandResult::Refused;
  std::exception_ptr failure;
  {
    TLongCommand command(*this);
    // Entries it adds read the directory again: the same archive, still compared.
    const bool wasApplying = applyingPack_;
    applyingPack_ = true;
    const auto applied = qScopeGuard([this, wasApplying] { applyingPack_ = wasApplying; });
    try {
      // Entries the archive lacks are added when the user says so.
      result = tarvex::LoadUpdatePack(state_, *this, command, readOnlySettings_.PackPassword,
                                      nullptr, TMissingEntries::Ask);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) {
    // The entries written before the failure stay written: the view shows them as they are.
    try {
      ShowAnewIfWritten(shown, changesBefore);
    } catch (...) {
    }
    std::rethrow_exception(failure);
  }
  // The percentage of a pack that was not applied to the end says nothing any more.
  if (result == TPackCommandResult::Aborted) SB->SetPanelText(1, QString());
  const QString said = SB->PanelText(0);
  const QString percent = SB->PanelText(1);
  if (ShowAnewIfWritten(shown, changesBefore)) {
    SB->SetPanelText(0, said);
    SB->SetPanelText(1, percent);
  }
}

bool TF_Main::ShowAnewIfWritten(std::optional<std::int32_t> shown, std::size_t changesBefore) {
  if (!shown || CurrentEntry() != shown || !AnyEntrySelected()) return false;
  // A sound is not played again unasked.
  const std::string name = state_.WarEntries[static_cast<std::size_t>(*shown)].NameText();
  if (EntryKindOf(name) == TEntryKind::ekWave && !hexAlways_) return false;
  for (std::size_t change = changesBefore; change < writes_.size(); ++change) {
    const std::vector<std::int32_t>& entries = writes_[change];
    if (std::find(entries.begin(), entries.end(), *shown) != entries.end()) {
      ShowCurrentEntry();
      return true;
    }
  }
  return false;
}

void TF_Main::SaveUpdatePack() {
  if (RefusedForPassword(readOnlySettings_, *this)) return;
  TLongCommand command(*this);
  tarvex::SaveUpdatePack(state_, *this, command, SelectedEntries(), readOnlySettings_.PackPassword,
                         readOnlySettings_.HomePageUrl);
}

void TF_Main::ShowInfo() {
  if (F_About != nullptr) services_->ShowModal(*F_About);
}

void TF_Main::GoToHomePage() {
  services_->OpenAddress(QString::fromStdString(readOnlySettings_.HomePageUrl));
}

void TF_Main::SendEMail() {
  services_->OpenAddress(
      QString::fromStdString(AuthorMailLink(readOnlySettings_.AuthorMailAddress)));
}

void TF_Main::ShowSelectionTotal() {
  std::int64_t total = 0;
  for (std::int32_t index : SelectedEntries()) {
    total += state_.WarEntries[static_cast<std::size_t>(index)].Size;
  }
  SB->SetPanelText(1, SelectionTotalText(total));
}

void TF_Main::SetStatus(const QString& text) {
  SB->SetPanelText(0, text);
}

void TF_Main::SetStatusText(const std::string& text) {
  SetStatus(TranslatedCoreText(StatusTextFromCore(text, eightBitNames_)));
}

bool TF_Main::AskYesNo(const std::string& text) {
  return services_->Question(this, Caption(ProductTitle), TranslatedCoreText(TextFromCore(text)));
}

void TF_Main::ShowErrorDialog(const std::string& caption, const std::string& text) {
  services_->Error(this, TranslatedCoreText(TextFromCore(caption)),
                   TranslatedCoreText(TextFromCore(text)));
}

void TF_Main::ShowAppMessage(const std::string& text) {
  services_->Message(this, PathFromCore(ProgramFileName()), TranslatedCoreText(TextFromCore(text)));
}

std::optional<std::string> TF_Main::ChooseFileToOpen(const std::string& filter,
                                                     const std::string& defaultExtension) {
  OD.filter = TranslatedCoreText(TextFromCore(filter));
  OD.defaultExtension = TextFromCore(defaultExtension);
  // No command proposes a name in the open dialog; a recent file's name is not left for the next.
  OD.fileName.clear();
  if (presetOpenFile_) return PathToCore(*presetOpenFile_);
  auto chosen = services_->OpenFile(this, OD);
  openDialogCancelled_ = !chosen;
  if (!chosen) return std::nullopt;
  return PathToCore(*chosen);
}

std::optional<std::string> TF_Main::ChooseFileToSave(const std::string& filter,
                                                     const std::string& defaultExtension,
                                                     const std::string& fileName) {
  SD.filter = TranslatedCoreText(TextFromCore(filter));
  SD.defaultExtension = TextFromCore(defaultExtension);
  SD.fileName = TextFromCore(fileName);
  auto chosen = services_->SaveFile(this, SD);
  if (!chosen) return std::nullopt;
  SD.initialFolder = QFileInfo(*chosen).absolutePath();
  return PathToCore(*chosen);
}

void TF_Main::SetOpenDialogFolder(const std::string& folder) {
  OD.initialFolder = PathFromCore(folder);
}

void TF_Main::SetWindowCaption(const std::string& caption) {
  setWindowTitle(TextFromCore(caption));
}

void TF_Main::EntryListReset() {
  if (TextSearch) TextSearch->ArchiveChanged(!rereadingDirectory_);
  LV->clear();
  eightBitNames_.clear();
  for (std::int32_t index = 0; index < state_.EntryCount; ++index) {
    const std::string name = state_.WarEntries[static_cast<std::size_t>(index)].NameText();
    if (std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; })) {
      eightBitNames_.push_back(name);
    }
  }
  // Closing an archive (opening any, the same one too) ends the marks of its writes, and what was
  // looked for in it.
  if (!rereadingDirectory_) {
    FollowArchiveForExternalEdits();
    const bool blocked = E_Filter->blockSignals(true);
    E_Filter->clear();
    E_Filter->blockSignals(blocked);
  }
  // Read anew after Undo, the archive is the same: only the thumbnails of entries this session
  // wrote may have changed.
  if (rereadingDirectory_) {
    for (const std::vector<std::int32_t>& change : writes_) EntriesWrittenElsewhere(change);
  } else {
    ResetThumbnails();
  }
  written_.clear();
  writes_.clear();
  if (!rereadingDirectory_) marksBeforeShape_.clear();
  ++listResets_;
  renaming_ = nullptr;
  HexView->SetBytes({});
  for (const std::int32_t index : ListOrder()) {
    const std::string name = state_.WarEntries[static_cast<std::size_t>(index)].NameText();
    auto* row = new TEntryRow(TextOfEntryName(name));
    row->setData(EntryKindRole, static_cast<int>(EntryKindOf(name)));
    row->setData(EntryIndexRole, index);
    LV->addItem(row);
  }
  RefreshListFacts();
  // Another archive ends the comparison; the same one read again (Undo, a change of its shape, a
  // pack that adds entries) is compared anew.
  if (rereadingDirectory_ || applyingPack_) {
    CompareAgain();
  } else {
    EndComparison();
  }
  ApplyFilter();
  // The editor's text and the picture on display belong to the archive that was open: neither may
  // be written back into this one.
  textEntry_.reset();
  pictureEntry_.reset();
  M->setReadOnly(true);
  B_UpdateTxt->setEnabled(false);
  B_ReloadTXt->setEnabled(false);
}

}  // namespace tarvex
