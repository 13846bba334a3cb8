/*
 * Puts a picture from a file into a BMP entry of an archive. RunPaste finds the entry, reads the
 * new picture, decodes the one the entry holds now and hands both to PasteClipboard, which asks
 * its questions through the front end and reports whether the archive was written. That report,
 * not the status text, decides the exit status and the stream the text goes to. In the helper
 * build the verb is passed on whole instead.
 */
#include <ostream>

#include "cli/verbs.h"

// Built twice: with TARVEX_PASTE_IN_HELPER for tarvex itself, which leaves the verb to the helper
// program and so needs no Qt; without it for the helper and the tests.
#ifdef TARVEX_PASTE_IN_HELPER
#include "cli/helper_program.h"
#else
#include <QByteArray>
#include <QImage>

#include "archive/entry_data.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/shared_options.h"
#include "cli/verb_parser.h"
#include "imaging/picture_formats.h"
#include "imaging/raster_qimage.h"
#include "paste/clipboard_paste.h"
#include "paste/picture_file.h"
#include "support/file_io.h"
#endif

namespace tarvex::cli {

namespace {

#ifdef TARVEX_PASTE_IN_HELPER
// Nothing is parsed here; the helper gets the arguments as they came and its exit status is
// returned.
int RunPaste(VerbArgs args, std::ostream& out, std::ostream& err) {
  return RunInHelper(PasteHelper, PasteVerb, args, out, err);
}
#else

// The picture the window's viewer shows for the entry: a BMP entry (extension as stored)
// decoded with the program's own reader, or a null picture when the viewer would show none.
QImage DecodeShownPicture(TVarConst& state, std::int32_t index) {
  const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(index)];
  if (EntryKindOf(record.NameText()) != TEntryKind::ekBitmap) return QImage();
  // The reader takes a file, not bytes in memory, so the entry goes through the state's work file.
  ReadEntryToWorkFile(state, index);
  std::unique_ptr<TUniDIB> raster;
  const TPictureResult result = PictureFormatOf(TPictureKind::Bmp).read(state.WorkFile, raster);
  // Removed before the result is looked at, so that the file does not stay behind when decoding
  // fails.
  RemoveFileIfPresent(state.WorkFile);
  // Both are tested because raster is dereferenced below.
  if (result != prDecoded || !raster) return QImage();
  return RasterToQImage(*raster);
}

int RunPaste(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(PasteVerb);
  std::string archive;
  std::vector<std::string> operands;
  std::string entryText;
  std::string picture;
  bool yes = false;
  bool plain = false;
  bool ignoreCase = false;
  // With many false, --name takes one word, so the word after it is left over for PICTURE.
  parser.AcceptSelectors(ignoreCase, false, operands);
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_option("ENTRY", operands);
  parser.app.add_flag("--yes", yes);
  bool dryRun = false;
  parser.app.add_flag("--dry-run", dryRun);
  parser.app.add_flag("--plain", plain);
  TPasteColours colours;
  CLI::Option* keepPalette = parser.app.add_flag("--keep-palette", colours.keepEntryPalette);
  // CLI11 refuses --dither without --keep-palette, as it chooses how pixels are mapped onto the
  // kept palette.
  parser.app.add_flag("--dither", colours.dither)->needs(keepPalette);
  if (auto status = parser.Parse(args, err)) return *status;
  if (auto status = parser.SplitEntryAnd(operands, "PICTURE", entryText, picture, err)) {
    return *status;
  }
  // Stretched is the default; --plain keeps the size of the picture.
  const TPasteMode mode = plain ? TPasteMode::Plain : TPasteMode::Stretched;
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  if (!OpenArchive(archive, state, frontEnd, err)) return ExitFailed;
  // Set before PasteClipboard runs, the call that would write to the archive.
  if (dryRun) frontEnd.dryRunOf = &state;
  const TOneSelection one = SelectOneEntry(PasteVerb, entryText, state, err, ignoreCase);
  if (one.status != ExitDone) return one.status;
  // A missing file, a folder or a FIFO is refused by the reader, which says so.
  const TPictureFile file = ReadPastePicture(picture);
  // A null picture is how a failed read shows itself; file.error then holds the reason.
  if (file.picture.isNull()) {
    err << "tarvex paste: cannot read the picture " << picture << ": " << file.error << '\n';
    return ExitFailed;
  }
  const QImage& bitmap = file.picture;
  const std::int32_t entry = one.index;
  // May be null, for an entry that is no bitmap or does not decode. That is not refused here but
  // handed on to PasteClipboard.
  const QImage shown = DecodeShownPicture(state, entry);
  // One flag answers both questions a paste can ask: whether to update the archive, and whether to
  // go on when the result is longer than the entry.
  frontEnd.answerYes = yes;
  const TPasteResult result =
      PasteClipboard(state, frontEnd, entry, shown, bitmap, mode, {}, colours);
  // The paste asks for text to be appended when the entry is a text entry. This verb has a picture
  // to give and no text, so it ends here with its own message.
  if (result.appendText) {
    err << "tarvex paste: entry " << entry << " is a text entry; a picture goes into BMP entries\n";
    return ExitFailed;
  }
  // A dry run's outcome is the write it told.
  if (!frontEnd.lastStatus.empty() && !(result.archiveWritten && dryRun)) {
    (result.archiveWritten ? Told(out) : err) << frontEnd.lastStatus << '\n';
  }
  // A dry run that got as far as the write also counts as written, so it exits with the status the
  // real run would have.
  return result.archiveWritten ? ExitDone : ExitFailed;
}
#endif

}  // namespace

// Both builds define this same verb; the RunPaste it points to either does the work or starts the
// helper.
const TVerb PasteVerb{
    "paste",
    "paste ARCHIVE ENTRY PICTURE [--plain] [--keep-palette [--dither]] [--yes] [--dry-run]\n"
    "  Pastes PICTURE (any picture file Qt reads: PNG, BMP, JPEG, GIF, ...) into the BMP entry\n"
    "  ENTRY as the window's Paste does with the clipboard: stretched over the entry's picture,\n"
    "  or with --plain placed unscaled at its top-left corner; then reduced to 256 colours and\n"
    "  stored as an 8-bit BMP. --keep-palette maps every pixel onto the entry's own palette\n"
    "  instead (the nearest colour, or with --dither by Floyd-Steinberg dithering) and keeps\n"
    "  the palette's bytes exactly as they are; the entry must be a BMP of 1, 4 or 8 bits.\n"
    "  The entry's picture must decode. The update needs a Yes to\n"
    "  \"Do you REALLY want to update this Tarvanix Data File?\", and a result longer than the\n"
    "  entry a Yes to \"Do you want to continue?\"; --yes gives both. The outcome goes to "
    "standard\n"
    "  output, a refusal to standard error. --dry-run asks and checks as the real run would,\n"
    "  tells on standard output where the bytes would go, and writes nothing, not even a\n"
    "  journal. Exits 0 when the archive was written (or would be), 1 otherwise.\n"
    "  ENTRY may be --index N or --name NAME; -i ignores the case of names (see tarvex --help).\n",
    RunPaste};

}  // namespace tarvex::cli
