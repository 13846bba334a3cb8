// Pictures out and back in: the selected BMP and PCX entries exported as PNG files, and a
// picture file imported into a BMP entry.

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "archive/entry_data.h"
#include "archive/entry_file_names.h"
#include "colour/bmp_writer.h"
#include "imaging/picture_formats.h"
#include "imaging/raster_png.h"
#include "paste/clipboard_paste.h"
#include "paste/picture_file.h"
#include "paste/picture_reduction.h"
#include "support/file_io.h"
#include "ui/entry_list.h"
#include "ui/long_command.h"
#include "ui/main_window.h"
#include "ui/palette_choice.h"
#include "ui/status_bar.h"
#include "ui/ui_text.h"

namespace tarvex {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString Caption(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Forwards to the window, except that the paste's own question is replaced by another (one that
// names the entry and the dropped file).
class TReplacedPasteQuestion : public TFrontEnd {
 public:
  // Keeps a reference to the inner front end, which must therefore outlive this object. The
  // question is copied, but whatever its lambda captured by reference must still live when it is
  // asked.
  TReplacedPasteQuestion(TFrontEnd& inner, std::function<bool()> ask)
      : inner_(inner), ask_(std::move(ask)) {}
  void SetStatusText(const std::string& text) override { inner_.SetStatusText(text); }
  bool AskYesNo(const std::string& text) override {
    // The paste's question is recognised by its exact text; every other question goes to the
    // window unchanged.
    return text == PasteQuestionText ? ask_() : inner_.AskYesNo(text);
  }
  void ShowErrorDialog(const std::string& caption, const std::string& text) override {
    inner_.ShowErrorDialog(caption, text);
  }
  void ShowAppMessage(const std::string& text) override { inner_.ShowAppMessage(text); }
  std::optional<std::string> ChooseFileToOpen(const std::string& filter,
                                              const std::string& extension) override {
    return inner_.ChooseFileToOpen(filter, extension);
  }
  std::optional<std::string> ChooseFileToSave(const std::string& filter,
                                              const std::string& extension,
                                              const std::string& fileName) override {
    return inner_.ChooseFileToSave(filter, extension, fileName);
  }
  void SetOpenDialogFolder(const std::string& folder) override {
    inner_.SetOpenDialogFolder(folder);
  }
  void SetWindowCaption(const std::string& caption) override { inner_.SetWindowCaption(caption); }
  void EntryListReset() override { inner_.EntryListReset(); }
  void EntriesWritten(const std::vector<std::int32_t>& indices) override {
    inner_.EntriesWritten(indices);
  }

 private:
  TFrontEnd& inner_;
  std::function<bool()> ask_;
};

// An indexed picture of at most 256 colours as it is: its palette in its order, its indices.
std::optional<TIndexedPicture> IndexedPictureOf(const QImage& image) {
  // Without a colour table, or with more than 256 colours, there is no indexed form, and
  // ImportPictureFile takes the general paste path instead.
  if (image.colorCount() == 0 || image.colorCount() > 256) return std::nullopt;
  // A 1-bit image also has a colour table but packs eight pixels in a byte. Converting it with its
  // own table gives the one byte per pixel that the copy below needs.
  QImage indexed = image.format() == QImage::Format_Indexed8
                       ? image
                       : image.convertToFormat(QImage::Format_Indexed8, image.colorTable());
  // The indices mean something only with the table they were made for, so a conversion that failed
  // or came back with another table is refused.
  if (indexed.isNull() || indexed.colorTable() != image.colorTable()) return std::nullopt;
  TIndexedPicture picture;
  picture.width = indexed.width();
  picture.height = indexed.height();
  const QList<QRgb> colours = indexed.colorTable();
  for (qsizetype i = 0; i < colours.size(); ++i) {
    picture.palette[std::size_t(i)] = {std::uint8_t(qRed(colours[i])),
                                       std::uint8_t(qGreen(colours[i])),
                                       std::uint8_t(qBlue(colours[i]))};
  }
  // Both sides are widened before they are multiplied: 50000 by 50000 is 2500000000, more than a
  // 32-bit int holds.
  picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    // Copied row by row because QImage pads its scan lines to a multiple of 4 bytes. A picture 5
    // wide has lines of 8 bytes, while the rows here start at 0, 5, 10 and so on.
    std::copy_n(indexed.constScanLine(y), picture.width,
                picture.pixels.begin() + std::ptrdiff_t(y) * picture.width);
  }
  return picture;
}

// Whether an indexed picture's colour table is the palette's colours, in the palette's order, so
// that its indices can be kept as they are.
bool IndexesPaletteInItsOrder(const QImage& image, const TBmpPalette& palette) {
  const QList<QRgb> table = image.colorTable();
  // The sizes must agree too: a table that is merely the beginning of the palette does not count.
  if (table.size() != qsizetype(palette.colours.size())) return false;
  for (qsizetype i = 0; i < table.size(); ++i) {
    const TRgb& colour = palette.colours[std::size_t(i)];
    // qRgb makes an opaque colour, so a table entry with any transparency differs even where its
    // red, green and blue agree.
    if (table[i] != qRgb(colour.red, colour.green, colour.blue)) return false;
  }
  return true;
}

// The file name a picture entry is exported under: its name without the extension, made safe,
// with ".png".
std::string PngNameOf(const std::string& entryName) {
  // TITLE.BMP and TITLE.PCX come out under the same name here; ExportPicturesAsPng settles such
  // clashes.
  const std::string_view extension = ExtensionOf(entryName);
  return SafeEntryFileName(entryName.substr(0, entryName.size() - extension.size())) + ".png";
}

}  // namespace

void TF_Main::ExportPicturesAsPng() {
  std::vector<std::int32_t> pictures;
  for (const std::int32_t index : SelectedEntries()) {
    // Entries that are not pictures by name are left out silently and do not count in the total
    // reported at the end. With none left the command ends before it asks for a folder.
    if (PictureFormatForFileName(state_.WarEntries[std::size_t(index)].NameText())) {
      pictures.push_back(index);
    }
  }
  if (pictures.empty()) {
    SetStatus(tr("No BMP or PCX entry selected"));
    return;
  }
  const auto folder = services_->ChooseFolder(this, tr("Export Pictures as PNG"), SD.initialFolder);
  if (!folder) return;
  // Remembered as soon as it is chosen, even if the export is then aborted.
  SD.initialFolder = *folder;
  const std::string folderPath = PathToCore(*folder);
  TOpenFolder target(folderPath, folderPath);
  TLongCommand command(*this);
  command.BeginProgress();
  std::size_t written = 0;
  std::size_t failed = 0;
  TEntryFileNames used;
  bool aborted = false;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // Events are let through before the test, so that a press of Escape can have arrived. The test
    // stands between pictures: an abort keeps the files already written and starts no further one.
    command.LetEventsThrough();
    if (command.EscapePressed()) {
      aborted = true;
      break;
    }
    const std::int32_t index = pictures[i];
    const std::string name = state_.WarEntries[std::size_t(index)].NameText();
    const TPictureFormat* format = PictureFormatForFileName(name);
    std::unique_ptr<TUniDIB> raster;
    {
      // Declared before the read, so that the guard also covers an exception from it. The inner
      // scope ends the guard once the raster is decoded, before the PNG is made.
      TRemoveFileOnExit workFile(state_.WorkFile);
      ReadEntryToWorkFile(state_, index);
      // A raster left behind by a read that did not end in prDecoded is dropped, so the null test
      // below covers every kind of failed read.
      if (format->read(state_.WorkFile, raster) != prDecoded) raster.reset();
    }
    std::vector<std::uint8_t> png;
    if (!raster || !EncodeRasterPng(*raster, png)) {
      // One unreadable picture does not stop the rest. Its message gives way to the outcome at the
      // end, which states how many were not exported.
      ++failed;
      SetStatus(TextOfEntryName(name) + tr(" Not Exported: the picture cannot be read"));
    } else {
      // Entries of one name, of different kinds or the same, never overwrite each other's file:
      // the name with its extension, then with its index too.
      std::string fileName = PngNameOf(name);
      // With TITLE.BMP, TITLE.PCX and a second TITLE.PCX selected, the first asks for TITLE.png
      // and the second for TITLE.PCX.png; the third finds both gone and leaves it to TakeFor to
      // tell it apart by its index.
      if (used.Taken(fileName)) fileName = SafeEntryFileName(name) + ".png";
      fileName = used.TakeFor(fileName, index, ".png");
      const std::string shown = (std::filesystem::path(folderPath) / fileName).string();
      if (WriteWholeFileIn(target, fileName, shown, png, state_.WarStream->Identity()) ==
          TFolderWrite::SymbolicLink) {
        ++failed;
      } else {
        ++written;
      }
    }
    // Multiplied before dividing, as the integer quotient would otherwise stay 0 until the last
    // picture. Three pictures give 33, 66 and 100, so the value fits a byte.
    command.ShowPercent(std::uint8_t((i + 1) * 100 / pictures.size()));
  }
  command.EndProgress();
  ShowSelectionTotal();
  // The three values go in by one arg() call, so a folder name that holds "%1" is not filled in
  // again. After an abort the numbers need not add up: of 5 pictures with one failed and the last
  // not reached, this says 3 of 5 exported and 1 not exported.
  QString outcome = tr("%1 of %2 pictures exported to %3")
                        .arg(QString::number(written), QString::number(pictures.size()), *folder);
  if (aborted) outcome = tr("Export aborted: ") + outcome;
  if (failed != 0) outcome += tr(" (%1 not exported)").arg(failed);
  SetStatus(outcome);
}

void TF_Main::ImportPictureToEntry() {
  const auto target = CurrentEntry();
  if (!target) return;
  const TWarDirEntry& record = state_.WarEntries[std::size_t(*target)];
  if (PasteTargetOf(record) != TPasteTarget::Bitmap) {
    SetStatus(TextOfEntryName(record.NameText()) +
              tr(" Not Imported: only a BMP entry takes a picture"));
    return;
  }
  // A copy, so that the filter and the cleared names below do not change the window's own open
  // dialog settings.
  TFileDialogSetup setup = OD;
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  }
  setup.filter = tr("Pictures|%1").arg(patterns.join(u';'));
  setup.defaultExtension.clear();
  setup.fileName.clear();
  const auto chosen = services_->OpenFile(this, setup);
  if (!chosen) return;
  // The empty question makes ImportPictureFile ask the paste's usual one.
  ImportPictureFile(*target, *chosen, {});
}

// Imports the file at path into the entry and returns true only when the archive was written. A
// question that is not empty is asked in place of the paste's own.
bool TF_Main::ImportPictureFile(std::int32_t index, const QString& path, const QString& question) {
  const std::string name = state_.WarEntries[std::size_t(index)].NameText();
  const QString shownName = TextOfEntryName(name);
  // Holds the question by reference, so it must not be kept beyond this call.
  const auto ask = [this, &question] {
    return question.isEmpty() ? AskYesNo(PasteQuestionText)
                              : services_->Question(this, Caption(ProductTitle), question);
  };
  TPictureFile file = ReadPastePicture(PathToCore(path));
  // The file is read before the selection or the view changes: an unreadable one leaves the user
  // where they were.
  if (file.picture.isNull()) {
    SetStatus(shownName + tr(" Not Imported: ") + TextFromCore(file.error));
    return false;
  }
  // The entry is shown first, so that the picture replaces what the user sees.
  if (CurrentEntry() != index) {
    LV->setCurrentRow(RowOfEntry(index), QItemSelectionModel::ClearAndSelect);
  }
  if (pictureEntry_ != index) ShowCurrentEntry();

  // A palette picture keeps its palette where the picture's colours are all in it; otherwise the
  // user chooses between keeping it and a new palette.
  std::optional<TBmpPalette> entryPalette = EntryPaletteOf(state_, index);
  const auto indexed = IndexedPictureOf(file.picture);
  TPasteColours colours;
  if (entryPalette) {
    // Equal tables in equal order settle it without looking at the pixels. The second test is for
    // a picture whose colours are all in the palette but whose table is ordered otherwise, or
    // which has no table.
    if (indexed && IndexesPaletteInItsOrder(file.picture, *entryPalette)) {
      colours.keepEntryPalette = true;
    } else if (PictureInPalette(file.picture, *entryPalette)) {
      colours.keepEntryPalette = true;
    } else {
      const auto chosen =
          TPaletteChoice::Ask(*services_, this, shownName, QFileInfo(path).fileName());
      // Cancelling returns directly: the picture has not been shown yet, so there is no view to
      // put back.
      if (!chosen) {
        SetStatus(shownName + tr(" Not Imported"));
        return false;
      }
      colours = *chosen;
    }
  }

  bool written = false;
  // entryPalette is dereferenced in this branch, so keepEntryPalette must be unset for an entry
  // without a palette.
  if (indexed && colours.keepEntryPalette) {
    // At the picture's own size, as an indexed picture is always imported.
    const TRemappedPicture remapped =
        IndexesPaletteInItsOrder(file.picture, *entryPalette) &&
                std::all_of(indexed->pixels.begin(), indexed->pixels.end(),
                            [&](std::uint8_t i) { return i < entryPalette->colours.size(); })
            ? TRemappedPicture{indexed->width, indexed->height, *entryPalette, indexed->pixels}
            : RemapToBmpPalette(file.picture, *entryPalette, colours.dither);
    // A size of 0 stands for a picture that does not fit. It is tested before ShowPicture, so a
    // refusal leaves the view alone.
    if (Bmp8FileSize(remapped.width, remapped.height, remapped.palette.colours.size()) == 0) {
      SetStatus(shownName + tr(" Not Imported: the picture is too large for an 8-bit BMP"));
      return false;
    }
    // Shown before the question, so that the user answers with the new picture in view. On a no,
    // the && skips the write and the block at the end restores the entry's own picture.
    ShowPicture(index, IndexedToQImage(remapped));
    written = ask() && UpdateWARfromStream(state_, *this, std::uint16_t(index),
                                           EncodeBmp8(remapped.width, remapped.height,
                                                      remapped.pixels, remapped.palette.bytes));
  } else if (indexed) {
    // Here the entry's palette is not kept: the picture is written with its own palette and
    // indices, unchanged.
    if (Bmp8FileSize(indexed->width, indexed->height) == 0) {
      SetStatus(shownName + tr(" Not Imported: the picture is too large for an 8-bit BMP"));
      return false;
    }
    ShowPicture(index, IndexedToQImage(*indexed));
    written =
        ask() && UpdateWARfromStream(state_, *this, std::uint16_t(index), EncodeBmp8(*indexed));
  } else {
    // A picture without a usable colour table goes through the paste code, which asks its question
    // itself; the wrapper puts this import's question in its place. Unlike the indexed branches,
    // this one works in Stretched mode and is given the entry's shown picture.
    TReplacedPasteQuestion frontEnd(*this, ask);
    written =
        tarvex::PasteClipboard(
            state_, frontEnd, index, ShownPictureOf(index), file.picture, TPasteMode::Stretched,
            [this, index](const QImage& pasted) { ShowPicture(index, pasted); }, colours)
            .archiveWritten;
  }
  if (!written) {
    // The entry shows its own picture again; the status keeps saying why nothing was written.
    const QString said = SB->PanelText(0);
    ShowCurrentEntry();
    SetStatus(said);
  }
  LV->viewport()->update();
  return written;
}

}  // namespace tarvex
