/*
 * Shows the selected archive entry in the pane that suits it, and brings edited text back into the
 * archive. A new selection goes through ActionEntry, which settles unsaved text first;
 * ShowCurrentEntry then empties the panes and picks text, picture, sound or hex. Text and pictures
 * pass through the work file named in the shared state_. textEntry_ and pictureEntry_ tell which
 * entry a pane holds, and the Update button being enabled doubles as the mark for unsaved text.
 */
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "archive/entry_data.h"
#include "imaging/picture_formats.h"
#include "support/file_io.h"
#include "text/text_codec.h"
#include "ui/entry_list.h"
#include "ui/hex_view.h"
#include "ui/main_window.h"
#include "ui/picture_view.h"
#include "ui/sound_player.h"
#include "ui/status_bar.h"
#include "ui/text_editor.h"
#include "ui/ui_text.h"

namespace tarvex {

void TF_Main::ClearPicture() {
  img->Clear();
  img->resize(0, 0);
  // The scroll range follows the picture: an empty image area has no scroll bars.
  canvas_->resize(ScrollImg->maximumViewportSize());
  // The fields are emptied before RefreshPalette, so that it runs with no picture on record.
  pictureEntry_.reset();
  pictureRaster_.reset();
  pictureForm_.reset();
  RefreshPalette();
}

void TF_Main::ShowPicture(std::int32_t index, const QImage& picture, bool upsideDown,
                          std::shared_ptr<const TUniDIB> raster, std::optional<TPictureForm> form) {
  pictureRaster_ = std::move(raster);
  pictureForm_ = form;
  img->SetPicture(picture, upsideDown);
  // Only the accessible name needs a valid entry; a picture whose index lies outside the list is
  // still shown, without a new name.
  if (index >= 0 && index < state_.EntryCount) {
    img->setAccessibleName(
        TextOfEntryName(state_.WarEntries[static_cast<std::size_t>(index)].NameText()) +
        tr(", picture %1 by %2 pixels").arg(picture.width()).arg(picture.height()));
  }
  img->resize(picture.size());
  ApplyZoom();
  pictureEntry_ = index;
  UpdateForm();
  RefreshPalette();
}

void TF_Main::ActionEntry() {
  if (AnyEntrySelected() && CurrentEntry() && TextEdited()) {
    // Staying means the list shows the edited entry as current again, as before the click.
    const auto stay = [this] {
      LV->RestoreBeforeUserChange();
      if (textEntry_ && CurrentEntry() != *textEntry_) {
        LV->setCurrentRow(RowOfEntry(*textEntry_), QItemSelectionModel::ClearAndSelect);
      }
    };
    if (!SettleTextEditsOrStay(stay)) return;
  }
  ShowCurrentEntry();
}

void TF_Main::ShowCurrentEntry() {
  if (!AnyEntrySelected()) return;
  SB->SetProgressMode(false);
  const auto current = CurrentEntry();
  if (!current) return;
  const std::int32_t index = *current;
  const std::string name = state_.WarEntries[static_cast<std::size_t>(index)].NameText();
  const QString shownName = TextOfEntryName(name);

  ClearPicture();
  P_M->hide();
  HexView->hide();
  HexView->SetBytes({});
  // From here TextEdited is false, so unsaved text must have been settled before this call. If
  // reading the new entry throws, no old entry stays tied to the editor.
  textEntry_.reset();

  const TEntryKind kind = EntryKindOf(name);
  if (hexAlways_) {
    ShowHexEntry(index);
    SetStatus(shownName + tr(" Hex"));
    ShowSelectionTotal();
    return;
  }
  switch (kind) {
    case TEntryKind::ekText:
      ShowTextEntry(index, name);
      break;
    case TEntryKind::ekBitmap:
    case TEntryKind::ekPcx:
      ShowPictureEntry(index, name, kind);
      break;
    case TEntryKind::ekWave:
      ReadEntry(state_, index);
      // The player decodes into a buffer of its own, so EntryBuffer is free again at once.
      if (TSoundPlayer::HasOutput()) sound_->Play(state_.EntryBuffer);
      SetStatus(shownName + tr(" Sound"));
      break;
    case TEntryKind::ekOther:
      ShowHexEntry(index);
      SetStatus(shownName + tr(" Unknown File Type"));
      break;
  }
  ShowSelectionTotal();
}

void TF_Main::ShowTextEntry(std::int32_t index, const std::string& name) {
  TRemoveFileOnExit workFile(state_.WorkFile);
  ReadEntryToWorkFile(state_, index);
  std::vector<std::uint8_t> bytes;
  ReadPrivateFile(state_.WorkFile, bytes);
  M->setReadOnly(false);
  M->setPlainText(EditorTextOfBytes(bytes));
  // UpdateText enables both buttons for whatever sender calls it, so they are disabled after the
  // text is set, not before.
  B_UpdateTxt->setEnabled(false);
  B_ReloadTXt->setEnabled(false);
  UpdateForm();
  workFile.Remove();
  P_M->show();
  P_M->raise();
  // Set only once the text is in the editor: a failed read leaves no entry to write back to.
  textEntry_ = index;
  SetStatus(TextOfEntryName(name) + tr(" Text Entry"));
}

std::optional<TPictureForm> TF_Main::PictureFormOfEntry(std::int32_t index, TEntryKind kind) const {
  const TWarDirEntry& record = state_.WarEntries[static_cast<std::size_t>(index)];
  const TPictureFormat& format =
      PictureFormatOf(kind == TEntryKind::ekBitmap ? TPictureKind::Bmp : TPictureKind::Pcx);
  // An entry shorter than the header gives a shorter head, and a negative Size an empty one: if
  // headerBytes were 128, Size 40 would read 40 bytes and Size -1 none.
  std::vector<std::uint8_t> head(
      std::min(format.headerBytes, static_cast<std::size_t>(std::max(record.Size, 0))));
  state_.WarStream->ReadExactlyAt(record.Offset, head);
  return PictureFormOf(format.kind, head);
}

void TF_Main::ShowPictureEntry(std::int32_t index, const std::string& name, TEntryKind kind) {
  TRemoveFileOnExit workFile(state_.WorkFile);
  ReadEntryToWorkFile(state_, index);
  // Emptied first, so that a failed decode does not leave the last picture's raster behind.
  ShownRaster.reset();
  const auto picture = DecodeEntryPicture(kind, state_.WorkFile, ShownRaster);
  if (!picture) {
    ClearPicture();
    SetStatus(TextOfEntryName(name) +
              (kind == TEntryKind::ekBitmap ? tr(" Unknown Bitmap") : tr(" Unknown PCX")));
  } else {
    ShowPicture(index, picture->image, picture->upsideDown, ShownRaster,
                PictureFormOfEntry(index, kind));
    SetStatus(TextOfEntryName(name) + tr(" Image (") + QString::number(picture->image.width()) +
              u',' + QString::number(picture->image.height()) + u')');
  }
  workFile.Remove();
}

// Any sender marks the text as edited; only the Update button goes on to write it. After a
// successful write ShowCurrentEntry loads the current entry afresh from the archive.
void TF_Main::UpdateText(QObject* sender) {
  B_UpdateTxt->setEnabled(true);
  B_ReloadTXt->setEnabled(true);
  if (sender != B_UpdateTxt) return;
  // Text that was not written (the longer text declined, or no room for it) stays in the editor.
  if (WriteTextBack()) ShowCurrentEntry();
}

bool TF_Main::WriteTextBack() {
  // The entry count can be smaller than when the text was loaded: index 7 is refused when only 5
  // entries remain.
  if (!textEntry_ || *textEntry_ >= state_.EntryCount) {
    SetStatus(tr("Not Updated: the text belongs to an archive that is no longer open"));
    return false;
  }
  const std::int32_t target = *textEntry_;
  const QString shownName =
      TextOfEntryName(state_.WarEntries[static_cast<std::size_t>(target)].NameText());
  const auto bytes = BytesOfEditorLines(M->Lines());
  if (!bytes) {
    SetStatus(shownName +
              tr(" Not Updated: the text holds characters outside the 8-bit code page"));
    return false;
  }
  // Lives until the return below, because ImportEntry takes the bytes from the work file.
  TRemoveFileOnExit workFile(state_.WorkFile);
  WritePrivateFile(state_.WorkFile, *bytes);
  return tarvex::ImportEntry(state_, *this, target, ImportSource::WorkFile);
}

bool TF_Main::TextEdited() const {
  return textEntry_ && *textEntry_ < state_.EntryCount && !M->isReadOnly() &&
         B_UpdateTxt->isEnabled();
}

void TF_Main::MarkTextUnchanged() {
  B_UpdateTxt->setEnabled(false);
  B_ReloadTXt->setEnabled(false);
}

// Runs stay whenever the caller must not go on, on an exception too, which is then passed on. The
// selection is thus put back before the error is handled further up.
bool TF_Main::SettleTextEditsOrStay(const std::function<void()>& stay) {
  bool goOn = false;
  try {
    goOn = SettleTextEdits();
  } catch (...) {
    stay();
    throw;
  }
  if (!goOn) stay();
  return goOn;
}

// True means that the caller may go on: nothing was edited, the text was written, or it was given
// up. A failed write and Cancel both return false and leave the text marked as edited. With
// leaving set, giving up skips the reload.
bool TF_Main::SettleTextEdits(bool leaving) {
  if (!TextEdited()) return true;
  const std::int32_t index = *textEntry_;
  const QString name =
      TextOfEntryName(state_.WarEntries[static_cast<std::size_t>(index)].NameText());
  switch (services_->QuestionYesNoCancel(
      this, QString::fromLatin1(ProductTitle.data(), static_cast<qsizetype>(ProductTitle.size())),
      tr("Save changes to %1?").arg(name))) {
    case TAnswer::Yes:
      if (!WriteTextBack()) return false;
      MarkTextUnchanged();
      return true;
    case TAnswer::No:
      if (!leaving) {
        // The editor shows the entry's stored text again, so the discarded changes cannot be
        // written later by mistake.
        ReadEntry(state_, index);
        M->setPlainText(EditorTextOfBytes(state_.EntryBuffer));
      }
      MarkTextUnchanged();
      return true;
    case TAnswer::Cancel:
      break;
  }
  return false;
}

}  // namespace tarvex
