#include <QByteArray>
#include <QImage>
#include <ostream>

#include "archive/entry_data.h"
#include "cli/console_front_end.h"
#include "cli/verbs.h"
#include "imaging/picture_formats.h"
#include "imaging/raster_qimage.h"
#include "paste/clipboard_paste.h"
#include "paste/picture_file.h"
#include "support/file_io.h"

namespace tarvex::cli {

namespace {

// The picture the window's viewer shows for the entry: a BMP entry (extension as stored)
// decoded with the program's own reader, or a null picture when the viewer would show none.
QImage DecodeShownPicture(TVarConst& state, std::int32_t index) {
  const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(index)];
  if (EntryKindOf(record.NameText()) != TEntryKind::ekBitmap) return QImage();
  ReadEntryToWorkFile(state, index);
  std::unique_ptr<TUniDIB> raster;
  const TPictureResult result = PictureFormatOf(TPictureKind::Bmp).read(state.WorkFile, raster);
  RemoveFileIfPresent(state.WorkFile);
  if (result != prDecoded || !raster) return QImage();
  return RasterToQImage(*raster);
}

int RunPaste(VerbArgs args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  bool yes = false;
  TPasteMode mode = TPasteMode::Stretched;
  for (const std::string& arg : args) {
    if (arg == "--yes") {
      yes = true;
    } else if (arg == "--plain") {
      mode = TPasteMode::Plain;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3) return UsageError(PasteVerb, err, "expected ARCHIVE INDEX PICTURE");
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  if (!OpenArchive(positional[0], state, frontEnd, err)) return 1;
  const auto index = EntryIndexArg(PasteVerb, positional[1], state, err);
  if (!index) return 1;
  if (!FileExists(positional[2])) {
    err << "Cannot open file " << positional[2] << '\n';
    return 1;
  }
  // The picture reader would wait for a FIFO's writer forever.
  if (!RegularFileSize(positional[2])) {
    err << "tarvex paste: " << positional[2] << " is not a regular file\n";
    return 1;
  }
  const TPictureFile file = ReadPastePicture(positional[2]);
  if (file.picture.isNull()) {
    err << "tarvex paste: cannot read the picture " << positional[2] << ": " << file.error << '\n';
    return 1;
  }
  const QImage& bitmap = file.picture;
  const std::int32_t entry = *index;
  const QImage shown = DecodeShownPicture(state, entry);
  frontEnd.answerYes = yes;
  const TPasteResult result = PasteClipboard(state, frontEnd, entry, shown, bitmap, mode);
  if (result.appendText) {
    err << "tarvex paste: entry " << entry << " is a text entry; a picture goes into BMP entries\n";
    return 1;
  }
  if (!frontEnd.lastStatus.empty()) out << frontEnd.lastStatus << '\n';
  return result.archiveWritten ? 0 : 1;
}

}  // namespace

const TVerb PasteVerb{
    "paste",
    "paste ARCHIVE INDEX PICTURE [--plain] [--yes]\n"
    "  Pastes PICTURE (any picture file Qt reads: PNG, BMP, JPEG, GIF, ...) into the BMP entry\n"
    "  INDEX as the window's Paste does with the clipboard: stretched over the entry's picture,\n"
    "  or with --plain placed unscaled at its top-left corner; then reduced to 256 colours and\n"
    "  stored as an 8-bit BMP. The entry's picture must decode. The update needs a Yes to\n"
    "  \"Do you REALLY want to update this Tarvanix Data File?\", and a result longer than the\n"
    "  entry a Yes to \"Do you want to continue?\"; --yes gives both. Exits 0 when the archive\n"
    "  was written, 1 otherwise.\n",
    RunPaste};

}  // namespace tarvex::cli
