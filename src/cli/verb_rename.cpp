/*
 * Implements the rename verb: parses its arguments, opens the archive, narrows ENTRY to a single
 * index and gives that entry the new name. Each step runs only if the one before succeeded, and a
 * failure returns its exit status at once. A dry run takes the same path up to and including
 * RenameEntry, differing in the front end's setting and in the line printed.
 */
#include <ostream>

#include "archive/archive_structure.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/shared_options.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"

namespace tarvex::cli {

namespace {

int RunRename(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(RenameVerb);
  std::string archive;
  std::vector<std::string> operands;
  std::string entry;
  std::string newName;
  bool ignoreCase = false;
  bool dryRun = false;
  parser.AcceptSelectors(ignoreCase, false, operands);
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_option("ENTRY", operands);
  parser.app.add_flag("--dry-run", dryRun);
  if (auto status = parser.Parse(args, err)) return *status;
  // ENTRY and NEWNAME arrive in one operand list, so they can be told apart only after the parse.
  if (auto status = parser.SplitEntryAnd(operands, "NEWNAME", entry, newName, err)) return *status;
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  if (!OpenArchive(archive, state, frontEnd, err)) return ExitFailed;
  const TOneSelection one = SelectOneEntry(RenameVerb, entry, state, err, ignoreCase);
  if (one.status != ExitDone) return one.status;
  const std::string name = UnescapedName(newName);
  // Copied before RenameEntry runs, because the closing message still needs the old name.
  const std::string old =
      EscapedName(state.WarEntries[static_cast<std::size_t>(one.index)].NameText());
  // Must be set before RenameEntry, which is called for a dry run too.
  if (dryRun) frontEnd.dryRunOf = &state;
  if (!RenameEntry(state, frontEnd, one.index, name)) return ExitFailed;
  (dryRun ? out : Told(out)) << (dryRun ? "Would rename entry " : "Renamed entry ") << one.index
                             << " (" << old << ") to " << EscapedName(name) << '\n';
  return ExitDone;
}

}  // namespace

// RunRename can use this object above its definition because verbs.h declares it extern.
const TVerb RenameVerb{
    "rename",
    "rename ARCHIVE ENTRY NEWNAME [--dry-run]\n"
    "  Gives ENTRY, which must be one entry, the name NEWNAME (at most 36 bytes, written as list\n"
    "  writes names: \\xNN for a byte); a name the archive already has is refused. Only the\n"
    "  record's 36 name bytes are written. Prints Renamed entry N (OLD) to NEW on standard\n"
    "  output. --dry-run checks, tells it as Would rename and writes nothing. Exits 0 when\n"
    "  renamed (or it would be), 1 when not.\n"
    "  ENTRY may be --index N or --name NAME; -i ignores the case of names (see tarvex --help).\n",
    RunRename};

}  // namespace tarvex::cli
