#include <ostream>

#include "archive/archive_compact.h"
#include "cli/console_front_end.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"

namespace tarvex::cli {

namespace {

int RunCompact(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(CompactVerb);
  std::string archive;
  std::string copy;
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_option("-o", copy)->required();
  if (auto status = parser.Parse(args, err)) return *status;
  if (copy == "-") return UsageError(CompactVerb, err, "NEW must be a file, not -");
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  if (!OpenArchiveForReading(archive, state, frontEnd, err)) return ExitFailed;
  const TCompactResult result = CompactArchive(state, copy);
  out << archive << ": " << result.sizeBefore << " bytes\n"
      << copy << ": " << result.sizeAfter << " bytes, " << (result.sizeBefore - result.sizeAfter)
      << " fewer\n";
  return ExitDone;
}

}  // namespace

const TVerb CompactVerb{
    "compact",
    "compact ARCHIVE -o NEW\n"
    "  Writes a copy of ARCHIVE to NEW without the bytes no entry uses: the same records in the\n"
    "  same order, the entries' bytes one after another in table order, twins kept as twins.\n"
    "  NEW is written under a temporary name beside it, read back and compared with ARCHIVE,\n"
    "  and renamed into place only when complete; it cannot be ARCHIVE itself. Entries that do\n"
    "  not lie within the file (see check) stop it, and so does a directory that goes on past\n"
    "  the 3000 entries the table holds. Prints both sizes. Opens ARCHIVE read-only.\n"
    "  Exits 0 when NEW was written, 1 otherwise.\n",
    RunCompact};

}  // namespace tarvex::cli
