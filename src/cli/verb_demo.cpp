/*
 * Builds a small WAR archive from a built-in list of entries and writes it to the path the user
 * names. The parser is made from the verb's own record, whose last member is the run function, so
 * the usage text and the code that serves it stay together.
 */
#include <ostream>

#include "archive/archive_builder.h"
#include "cli/shared_options.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"
#include "demo/demo_archive.h"
#include "support/safe_file_writer.h"

namespace tarvex::cli {

namespace {

int RunDemo(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(DemoVerb);
  std::string target;
  TOverwriteFlags overwrite;
  parser.app.add_option("OUT.DIR", target)->required();
  AddOverwriteOptions(parser.app, overwrite);
  if (auto status = parser.Parse(args, err)) return *status;
  const auto entries = DemoEntries();
  try {
    // Just TFileExists is caught here, as the one outcome the overwrite flags decide; another
    // exception from building or writing leaves the function. The success line below is reached
    // only after the write has returned.
    WriteWholeFile(target, BuildWarArchive(entries), overwrite.Existing());
  } catch (const TFileExists&) {
    TellKept("demo", overwrite, target, err);
    return KeptStatus(overwrite);
  }
  Told(out) << "Wrote " << target << " with " << entries.size() << " entries\n";
  return ExitDone;
}

}  // namespace

const TVerb DemoVerb{
    "demo",
    "demo OUT.DIR [--force | -n]\n"
    "  Writes a small demo archive with pictures, texts, a sound and data entries,\n"
    "  all made by this program, for trying the tools without the game. An existing\n"
    "  OUT.DIR is replaced only with --force, and never while it is open elsewhere;\n"
    "  -n (--no-clobber) keeps it, says so and exits 3; without either it is kept,\n"
    "  named with the options, and the exit status is 1.\n"
    "  Exits 0 when it was written, 1 otherwise.\n",
    RunDemo};

}  // namespace tarvex::cli
