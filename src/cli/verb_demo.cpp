#include <ostream>

#include "archive/archive_builder.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"
#include "demo/demo_archive.h"
#include "platform/platform.h"
#include "support/file_io.h"

namespace tarvex::cli {

namespace {

int RunDemo(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(DemoVerb);
  std::string target;
  bool force = false;
  parser.app.add_option("OUT.DIR", target)->required();
  parser.app.add_flag("--force", force);
  if (auto status = parser.Parse(args, err)) return *status;
  if (!force &&
      platform::StatusOf(platform::Utf8Path(target), false).kind != platform::TKind::Missing) {
    err << "tarvex demo: " << target << " exists; --force replaces it\n";
    return ExitFailed;
  }
  const auto entries = DemoEntries();
  WriteWholeFile(target, BuildWarArchive(entries));
  out << "Wrote " << target << " with " << entries.size() << " entries\n";
  return ExitDone;
}

}  // namespace

const TVerb DemoVerb{
    "demo",
    "demo OUT.DIR [--force]\n"
    "  Writes a small demo archive with pictures, texts, a sound and data entries,\n"
    "  all made by this program, for trying the tools without the game. An existing\n"
    "  OUT.DIR is replaced only with --force, and never while it is open elsewhere.\n"
    "  Exits 0 when it was written, 1 otherwise.\n",
    RunDemo};

}  // namespace tarvex::cli
