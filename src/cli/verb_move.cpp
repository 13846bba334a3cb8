/*
 * Moves one entry to another position in the directory of an archive. RunMove separates the entry
 * from the target index, checks that index as text before the archive is opened, resolves the
 * entry to its present index and lets MoveEntry do the work. The front end carries the dry run
 * into MoveEntry, so the real run and the rehearsal take the same path.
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

int RunMove(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(MoveVerb);
  std::string archive;
  std::vector<std::string> operands;
  std::string entry;
  std::string position;
  bool ignoreCase = false;
  bool dryRun = false;
  // With many false, --index 3 5 takes the 3 alone and leaves 5 as an operand, which becomes
  // INDEX.
  parser.AcceptSelectors(ignoreCase, false, operands);
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_option("ENTRY", operands);
  parser.app.add_flag("--dry-run", dryRun);
  if (auto status = parser.Parse(args, err)) return *status;
  if (auto status = parser.SplitEntryAnd(operands, "INDEX", entry, position, err)) return *status;
  // At most nine digits, so that the greatest value, 999999999, fits a 32-bit int; std::stoi
  // throws on a number such as 9999999999. Whether the position exists in this archive is left to
  // MoveEntry.
  if (!IsDecimal(position) || position.size() > 9) {
    return UsageError(MoveVerb, err, "INDEX must be a number, not '" + position + "'");
  }
  const std::int32_t to = std::stoi(position);
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  if (!OpenArchive(archive, state, frontEnd, err)) return ExitFailed;
  const TOneSelection one = SelectOneEntry(MoveVerb, entry, state, err, ignoreCase);
  if (one.status != ExitDone) return one.status;
  // Taken before the move, since afterwards another entry may stand at one.index.
  const std::string name =
      EscapedName(state.WarEntries[static_cast<std::size_t>(one.index)].NameText());
  if (dryRun) frontEnd.dryRunOf = &state;
  if (!MoveEntry(state, frontEnd, one.index, to)) return ExitFailed;
  (dryRun ? out : Told(out)) << (dryRun ? "Would move entry " : "Moved entry ") << one.index << " ("
                             << name << ") to " << to << '\n';
  return ExitDone;
}

}  // namespace

const TVerb MoveVerb{
    "move",
    "move ARCHIVE ENTRY INDEX [--dry-run]\n"
    "  Moves ENTRY, which must be one entry, to position INDEX of the directory (counted from 0,\n"
    "  as list counts); the entries between move by one. Only their records are written, the\n"
    "  bytes stay where they are. Prints Moved entry N (NAME) to INDEX on standard output.\n"
    "  --dry-run checks, tells it as Would move and writes nothing. Exits 0 when moved (or it\n"
    "  would be), 1 when not.\n"
    "  ENTRY may be --index N or --name NAME; -i ignores the case of names (see tarvex --help).\n",
    RunMove};

}  // namespace tarvex::cli
