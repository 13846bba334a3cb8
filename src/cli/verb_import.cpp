#include <ostream>

#include "archive/entry_data.h"
#include "cli/console_front_end.h"
#include "cli/verbs.h"
#include "support/file_io.h"

namespace tarvex::cli {

namespace {

int RunImport(VerbArgs args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  bool yes = false;
  for (const std::string& arg : args) {
    if (arg == "--yes") {
      yes = true;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3) return UsageError(ImportVerb, err, "expected ARCHIVE INDEX FILE");
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  if (!OpenArchive(positional[0], state, frontEnd, err)) return 1;
  const auto index = EntryIndexArg(ImportVerb, positional[1], state, err);
  if (!index) return 1;
  if (!FileExists(positional[2])) {
    err << "Cannot open file " << positional[2] << '\n';
    return 1;
  }
  if (!RegularFileSize(positional[2])) {
    err << "tarvex import: " << positional[2] << " is not a regular file\n";
    return 1;
  }
  frontEnd.answerYes = yes;
  frontEnd.fileToOpen = positional[2];
  const bool written = ImportEntry(state, frontEnd, *index, ImportSource::AskForFile);
  if (!frontEnd.lastStatus.empty()) out << frontEnd.lastStatus << '\n';
  return written ? 0 : 1;
}

}  // namespace

const TVerb ImportVerb{
    "import",
    "import ARCHIVE INDEX FILE [--yes]\n"
    "  Replaces entry INDEX with the bytes of FILE: in place when they fit, appended at the end\n"
    "  of the archive when they are longer. That needs a Yes to \"Do you want to continue?\",\n"
    "  which --yes gives. Exits 0 when the archive was written, 1 otherwise.\n",
    RunImport};

}  // namespace tarvex::cli
