#include <ostream>

#include "archive/archive_builder.h"
#include "cli/verbs.h"
#include "demo/demo_archive.h"
#include "support/file_io.h"

namespace tarvex::cli {

namespace {

int RunDemo(VerbArgs args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return UsageError(DemoVerb, err, "expected one OUT.DIR");
  const auto entries = DemoEntries();
  WriteWholeFile(args[0], BuildWarArchive(entries));
  out << "Wrote " << args[0] << " with " << entries.size() << " entries\n";
  return 0;
}

}  // namespace

const TVerb DemoVerb{
    "demo",
    "demo OUT.DIR\n"
    "  Writes a small demo archive with pictures, texts, a sound and data entries,\n"
    "  all made by this program, for trying the tools without the game.\n",
    RunDemo};

}  // namespace tarvex::cli
