/*
 * Writes a compacted copy of an archive to another file and tells both sizes. CompactArchive does
 * the work under the overwrite rule and the dry-run flag it is given; the code here turns its
 * result, or the exception for an existing file, into messages and an exit status.
 */
#include <ostream>

#include "archive/archive_compact.h"
#include "cli/console_front_end.h"
#include "cli/shared_options.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"
#include "support/safe_file_writer.h"

namespace tarvex::cli {

namespace {

int RunCompact(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(CompactVerb);
  std::string archive;
  std::string copy;
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_option("-o", copy)->required();
  TOverwriteFlags overwrite;
  AddOverwriteOptions(parser.app, overwrite);
  bool dryRun = false;
  parser.app.add_flag("--dry-run", dryRun);
  if (auto status = parser.Parse(args, err)) return *status;
  // The copy is read back and renamed into place, neither of which standard output allows.
  if (copy == "-") return UsageError(CompactVerb, err, "NEW must be a file, not -");
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  if (!OpenArchiveForReading(archive, state, frontEnd, err)) return ExitFailed;
  TCompactResult result;
  try {
    // Existing() gives Keep both for a refusal and for -n, so either way an existing NEW arrives
    // as TFileExists; TellKept and KeptStatus then tell the two cases apart.
    result = CompactArchive(state, copy, {overwrite.Existing(), dryRun});
  } catch (const TFileExists&) {
    TellKept("compact", overwrite, copy, err);
    return KeptStatus(overwrite);
  }
  // With 5000 bytes before and 4200 after, this is 800.
  const std::int64_t fewer = result.sizeBefore - result.sizeAfter;
  if (dryRun) {
    // This line is the answer a dry run was asked for, so it bypasses Told and -q does not drop
    // it, unlike the report of a real run below.
    out << "Would write " << copy << ": " << result.sizeAfter << " bytes, " << fewer
        << " fewer than the " << result.sizeBefore << " of " << archive << '\n';
    return ExitDone;
  }
  Told(out) << archive << ": " << result.sizeBefore << " bytes\n"
            << copy << ": " << result.sizeAfter << " bytes, " << fewer << " fewer\n";
  return ExitDone;
}

}  // namespace

const TVerb CompactVerb{
    "compact",
    "compact ARCHIVE -o NEW [--force | -n] [--dry-run]\n"
    "  Writes a copy of ARCHIVE to NEW without the bytes no entry uses: the same records in the\n"
    "  same order, the entries' bytes one after another in table order, twins kept as twins.\n"
    "  NEW is written under a temporary name beside it, read back and compared with ARCHIVE,\n"
    "  and renamed into place only when complete; it cannot be ARCHIVE itself. Entries that do\n"
    "  not lie within the file (see check) stop it, and so does a directory that goes on past\n"
    "  the 3000 entries the table holds. Prints both sizes. Opens ARCHIVE read-only. An existing\n"
    "  NEW is replaced only with --force; -n (--no-clobber) keeps it, says so and exits 3;\n"
    "  without either it is kept, named with the options, and the exit status is 1. --dry-run\n"
    "  makes every check and tells the size NEW would have, and writes nothing.\n"
    "  Exits 0 when NEW was written (or would be), 1 otherwise.\n",
    RunCompact};

}  // namespace tarvex::cli
