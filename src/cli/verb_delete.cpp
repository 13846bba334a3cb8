/*
 * Removes entries from an archive's directory and reports each with the index and name it had
 * before. The selection is made first, then the indices are sorted and the names copied, and only
 * then does a single DeleteEntries call run. The report is printed from those copies, and not at
 * all when the call fails.
 */
#include <algorithm>
#include <ostream>

#include "archive/archive_structure.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/shared_options.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"

namespace tarvex::cli {

namespace {

int RunDelete(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(DeleteVerb);
  std::string archive;
  std::vector<std::string> entryTexts;
  bool ignoreCase = false;
  bool dryRun = false;
  parser.AcceptSelectors(ignoreCase, true, entryTexts);
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_option("ENTRY", entryTexts);
  parser.app.add_flag("--dry-run", dryRun);
  if (auto status = parser.Parse(args, err)) return *status;
  // Checked after parsing because --index and --name fill the same list as bare arguments.
  if (entryTexts.empty()) return UsageError(DeleteVerb, err, "missing ENTRY");
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  if (!OpenArchive(archive, state, frontEnd, err)) return ExitFailed;
  TSelection chosen = SelectEntries(DeleteVerb, entryTexts, state, err, ignoreCase);
  if (chosen.status != ExitDone) return chosen.status;
  // The sorted copy serves the report, while DeleteEntries gets the selection as it was made:
  // choosing 7 and then 2 prints 2 first.
  std::vector<std::int32_t> order = chosen.entries;
  std::sort(order.begin(), order.end());
  // The names have to be saved before the deletion, since later entries move up: once 2 and 7 are
  // gone, the former entry 8 is entry 6, and the old indices would lead to other names.
  std::vector<std::string> names;
  for (const std::int32_t index : order) {
    names.push_back(EscapedName(state.WarEntries[static_cast<std::size_t>(index)].NameText()));
  }
  if (dryRun) frontEnd.dryRunOf = &state;
  if (!DeleteEntries(state, frontEnd, chosen.entries)) return ExitFailed;
  // order and names run in step, so one index serves both. The lines of a dry run bypass Told and
  // show even with -q.
  for (std::size_t i = 0; i < order.size(); ++i) {
    (dryRun ? out : Told(out)) << (dryRun ? "Would delete entry " : "Deleted entry ") << order[i]
                               << " (" << names[i] << ")\n";
  }
  return ExitDone;
}

}  // namespace

const TVerb DeleteVerb{
    "delete",
    "delete ARCHIVE ENTRY... [--dry-run]\n"
    "  Deletes the entries from the directory; the entries after each move up by one. Their\n"
    "  bytes stay in the file, used by no entry, until compact leaves them out of a copy. One\n"
    "  write: all are deleted or none. Each entry deleted is a line Deleted entry N (NAME) on\n"
    "  standard output, N its index before. --dry-run tells the same as Would delete and\n"
    "  writes nothing. Exits 0 when deleted (or it would be), 1 when nothing was.\n"
    "  ENTRY may be --index N or --name NAME; -i ignores the case of names (see tarvex --help).\n",
    RunDelete};

}  // namespace tarvex::cli
