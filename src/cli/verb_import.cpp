/*
 * Replaces the bytes of one archive entry with those of a file or of standard input. The archive
 * is opened for writing and the entry settled before any new data is read, so a wrong name fails
 * without consuming the input. The two sources then take different calls, and both leave their
 * outcome in the front end, which is printed once at the end.
 */
#include <ostream>

#include "archive/entry_data.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"
#include "support/file_io.h"

namespace tarvex::cli {

namespace {

int RunImport(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(ImportVerb);
  std::string archive;
  std::vector<std::string> operands;
  std::string entry;
  std::string file;
  bool yes = false;
  bool ignoreCase = false;
  parser.AcceptSelectors(ignoreCase, false, operands);
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_option("ENTRY", operands);
  parser.app.add_flag("--yes", yes);
  if (auto status = parser.Parse(args, err)) return *status;
  if (auto status = parser.SplitEntryAnd(operands, "FILE", entry, file, err)) return *status;
  const bool fromInput = file == "-";
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  if (!OpenArchive(archive, state, frontEnd, err)) return ExitFailed;
  const TOneSelection one = SelectOneEntry(ImportVerb, entry, state, err, ignoreCase);
  if (one.status != ExitDone) return one.status;
  // Set after the open, so --yes answers questions asked by the import itself and not one that
  // might come up while the archive is opened.
  frontEnd.answerYes = yes;
  bool written = false;
  if (fromInput) {
    // Read whole into the entry buffer before the update is called, so input that fails or exceeds
    // the limit ends the verb with the archive's entry unchanged.
    if (!ReadAllInput(StandardInput(), state.EntryBuffer,
                      static_cast<std::size_t>(MaxArchiveBytes))) {
      err << "tarvex import: standard input cannot be read, or holds more than " << MaxArchiveBytes
          << " bytes; nothing was written\n";
      return ExitFailed;
    }
    written = UpdateWARfromStream(state, frontEnd, static_cast<std::uint16_t>(one.index));
  } else {
    // The import refuses anything but a regular file, without waiting, and says why.
    frontEnd.fileToOpen = file;
    written = ImportEntry(state, frontEnd, one.index, ImportSource::AskForFile);
  }
  // Status printing was switched off above, so the last status is written here, where the result
  // is known and decides the stream.
  if (!frontEnd.lastStatus.empty()) (written ? out : err) << frontEnd.lastStatus << '\n';
  return written ? ExitDone : ExitFailed;
}

}  // namespace

const TVerb ImportVerb{
    "import",
    "import ARCHIVE ENTRY FILE [--yes]\n"
    "  Replaces ENTRY, which must be one entry, with the bytes of FILE (- reads standard input):\n"
    "  in place when they fit, appended at the end of the archive when they are longer. That\n"
    "  needs a Yes to \"Do you want to continue?\", which --yes gives. The outcome goes to\n"
    "  standard output, a refusal to standard error. Exits 0 when the archive was written, 1\n"
    "  otherwise.\n"
    "  ENTRY may be --index N or --name NAME; -i ignores the case of names (see tarvex --help).\n",
    RunImport};

}  // namespace tarvex::cli
