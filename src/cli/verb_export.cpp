/*
 * Turns BMP and PCX entries of an archive into PNG files in a folder. It first settles which
 * entries are wanted, then takes them one at a time through a work file, a picture reader and a
 * PNG held in memory to a file in the folder. An entry that cannot be read, decoded or encoded, or
 * whose place is taken by a symbolic link, is told and counted, and the loop goes on. The numbers
 * refused and exported decide the exit status at the end.
 */
#include <filesystem>
#include <memory>
#include <ostream>

#include "archive/entry_data.h"
#include "archive/entry_file_names.h"
#include "cli/archive_report.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"
#include "imaging/picture_formats.h"
#include "imaging/raster_png.h"
#include "support/file_io.h"

namespace tarvex::cli {

namespace {

int RunExport(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(ExportVerb);
  std::string archive;
  std::string folder;
  std::vector<std::string> entryTexts;
  bool ignoreCase = false;
  parser.AcceptSelectors(ignoreCase, true, entryTexts);
  // Positional arguments are filled in the order they are added, so ARCHIVE has to come before
  // ENTRY, whose list takes what remains.
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_option("ENTRY", entryTexts);
  parser.app.add_option("-o", folder)->required();
  if (auto status = parser.Parse(args, err)) return *status;
  if (!std::filesystem::is_directory(folder)) {
    err << "tarvex export: " << folder << " is not a folder\n";
    return ExitFailed;
  }
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  if (!OpenArchiveForReading(archive, state, frontEnd, err)) return ExitFailed;

  std::vector<std::int32_t> selected;
  std::int32_t refused = 0;
  // With no entry named, those of other formats are passed over without a word and are not counted
  // as refused. An archive without pictures therefore ends with ExitDone and no file written. An
  // entry the user named is treated differently: it is told and counted.
  if (entryTexts.empty()) {
    for (std::int32_t i = 0; i < state.EntryCount; ++i) {
      if (PictureFormatOfEntry(state.WarEntries[static_cast<std::size_t>(i)].NameText())) {
        selected.push_back(i);
      }
    }
  } else {
    const TSelection chosen = SelectEntries(ExportVerb, entryTexts, state, err, ignoreCase);
    if (chosen.status != ExitDone) return chosen.status;
    for (const std::int32_t index : chosen.entries) {
      const std::string name = state.WarEntries[static_cast<std::size_t>(index)].NameText();
      if (PictureFormatOfEntry(name)) {
        selected.push_back(index);
      } else {
        err << "tarvex export: entry " << index << " (" << EscapedName(name)
            << ") is not a BMP or PCX picture; not exported\n";
        ++refused;
      }
    }
  }

  const TOpenFolder target(folder, folder);
  // Lives across the whole loop because it has to remember the names already given out; made anew
  // for each entry, it could not tell a repeated name from a first one.
  TEntryFileNames used;
  std::int32_t exported = 0;
  for (const std::int32_t index : selected) {
    const std::string name = state.WarEntries[static_cast<std::size_t>(index)].NameText();
    const std::string shown = EscapedName(name);
    const std::string fileName = used.TakeFor(SafeEntryFileName(name) + ".png", index, ".png");
    const std::string path = (std::filesystem::path(folder) / fileName).string();
    std::unique_ptr<TUniDIB> raster;
    TPictureResult result = prCannotOpen;
    try {
      // Declared before the read, so that its destructor also runs when the read or the decoding
      // throws. It runs at the end of the try block, before the next entry uses the same work
      // file.
      TRemoveFileOnExit removeWorkFile(state.WorkFile);
      ReadEntryToWorkFile(state, index);
      // The result is dereferenced without a test because both ways of filling `selected` let in
      // only entries for which PictureFormatOfEntry had an answer. A new way of selecting must
      // keep to that.
      result = PictureFormatOfEntry(name)->read(state.WorkFile, raster);
    } catch (const std::exception& failure) {
      err << "tarvex export: entry " << index << " (" << shown << "): " << failure.what()
          << "; not exported\n";
      ++refused;
      continue;
    }
    std::vector<std::uint8_t> png;
    // The order of the two tests matters: `raster` is dereferenced only once the result is
    // prDecoded, as it may hold nothing after a failed decode. The message below repeats the first
    // test to tell the two failures apart.
    if (result != prDecoded || !EncodeRasterPng(*raster, png)) {
      err << "tarvex export: entry " << index << " (" << shown
          << "): " << (result != prDecoded ? PictureResultText(result) : "cannot encode as PNG")
          << "; not exported\n";
      ++refused;
      continue;
    }
    // This call stands outside the try block, so an exception from it ends the whole verb, whereas
    // a symbolic link comes back as a result and costs just this entry.
    if (WriteWholeFileIn(target, fileName, path, png, state.WarStream->Identity()) ==
        TFolderWrite::SymbolicLink) {
      err << "tarvex export: " << path << " is a symbolic link; entry " << index
          << " not exported\n";
      ++refused;
      continue;
    }
    out << shown << " Exported to " << path << '\n';
    ++exported;
  }
  if (refused == 0) return ExitDone;
  err << "tarvex export: " << refused << (refused == 1 ? " entry" : " entries")
      << " not exported\n";
  // With five entries selected and two refused, `exported` is 3 and the answer is ExitInPart; with
  // all five refused it is 0 and the answer is ExitFailed.
  return exported > 0 ? ExitInPart : ExitFailed;
}

}  // namespace

const TVerb ExportVerb{
    "export",
    "export ARCHIVE -o DIR [ENTRY...]\n"
    "  Writes the BMP and PCX entries named (all of them when none is) into DIR as PNG files,\n"
    "  exactly as decode writes them, each named after its entry made safe for the file system\n"
    "  with \".png\" added (and its index before that when an earlier entry had the name). Other\n"
    "  entries named, and pictures that do not decode, are not exported and are named on\n"
    "  standard error. Opens the archive read-only. Exits 0 when every entry was exported, 3\n"
    "  when some were not, 1 when none was or on a failure.\n"
    "  ENTRY may be --index N or --name NAME; -i ignores the case of names (see tarvex --help).\n",
    RunExport};

}  // namespace tarvex::cli
