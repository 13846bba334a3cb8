#include <ostream>

#include "archive/archive_builder.h"
#include "cli/verbs.h"
#include "demo/demo_archive.h"
#include "platform/platform.h"
#include "support/file_io.h"

namespace tarvex::cli {

namespace {

int RunDemo(VerbArgs args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  bool force = false;
  for (const std::string& arg : args) {
    if (arg == "--force") {
      force = true;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 1) return UsageError(DemoVerb, err, "expected one OUT.DIR");
  const std::string& target = positional[0];
  if (!force &&
      platform::StatusOf(platform::Utf8Path(target), false).kind != platform::TKind::Missing) {
    err << "tarvex demo: " << target << " exists; --force replaces it\n";
    return 1;
  }
  const auto entries = DemoEntries();
  WriteWholeFile(target, BuildWarArchive(entries));
  out << "Wrote " << target << " with " << entries.size() << " entries\n";
  return 0;
}

}  // namespace

const TVerb DemoVerb{
    "demo",
    "demo OUT.DIR [--force]\n"
    "  Writes a small demo archive with pictures, texts, a sound and data entries,\n"
    "  all made by this program, for trying the tools without the game. An existing\n"
    "  OUT.DIR is replaced only with --force, and never while it is open elsewhere.\n",
    RunDemo};

}  // namespace tarvex::cli
