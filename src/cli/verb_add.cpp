/*
 * Appends files or standard input to an archive as new entries. The arguments are checked before
 * the archive is opened; then each source becomes one TEntryToAdd, and a single AddEntries call
 * takes the whole list. A failure while the list is being built returns before that call, so the
 * archive has not been touched by then.
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>

#include "archive/archive_structure.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/shared_options.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"
#include "platform/platform.h"
#include "support/file_copy.h"
#include "support/stream_error.h"

namespace tarvex::cli {

namespace {

int RunAdd(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(AddVerb);
  std::string archive;
  std::vector<std::string> files;
  std::string nameText;
  bool dryRun = false;
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_option("FILE", files)->required();
  parser.app.add_option("--name", nameText);
  parser.app.add_flag("--dry-run", dryRun);
  if (auto status = parser.Parse(args, err)) return *status;
  // Counted rather than judged by nameText being empty, so that --name with an empty argument
  // still counts as given.
  const bool named = parser.app.count("--name") > 0;
  if (named && files.size() != 1) {
    return UsageError(AddVerb, err, "--name names one entry: give one FILE with it");
  }
  // With --name the check above leaves exactly one FILE, so - gets past this loop only as the
  // single source.
  for (const std::string& file : files) {
    if (file == "-" && !named) {
      return UsageError(AddVerb, err, "- (standard input) needs --name NAME");
    }
  }
  if (std::count(files.begin(), files.end(), "-") > 1) {
    return UsageError(AddVerb, err, "standard input can be read once");
  }
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  if (!OpenArchive(archive, state, frontEnd, err)) return ExitFailed;

  // Declared outside the loop, like the input buffer, so that they are still alive when AddEntries
  // runs. Each source sits behind a pointer and keeps its address while the vector grows.
  std::vector<std::unique_ptr<TSourceFile>> sources;
  std::vector<TEntryToAdd> entries;
  std::vector<std::uint8_t> input;
  for (const std::string& file : files) {
    // Only the last part of a path becomes the name, so pictures/a.bmp is added as a.bmp. A --name
    // text has its escapes undone first: \x41 gives A.
    const std::string name =
        named ? UnescapedName(nameText) : platform::Utf8Of(platform::Utf8Path(file).filename());
    TEntryToAdd entry{name, NewEntryRecord(name), {}, std::nullopt};
    if (file == "-") {
      // The limit keeps an endless pipe from filling memory; going past it fails just as a read
      // error does.
      if (!ReadAllInput(StandardInput(), input, static_cast<std::size_t>(MaxArchiveBytes))) {
        err << "tarvex add: standard input cannot be read, or holds more than " << MaxArchiveBytes
            << " bytes; nothing was added\n";
        return ExitFailed;
      }
      entry.held = input;
    } else {
      // Anything but a regular file is refused without waiting, and so is the archive itself.
      sources.push_back(std::make_unique<TSourceFile>(file, state.WarStream->Identity()));
      entry.stretch = sources.back()->Whole();
    }
    entries.push_back(std::move(entry));
  }
  // Has to be set before AddEntries, which is called in the same way for a dry run and a real one.
  if (dryRun) frontEnd.dryRunOf = &state;
  // Taken before the call so that the report can number the new entries: with 5 entries already
  // there, two files are reported as entries 5 and 6.
  const std::int32_t first = state.EntryCount;
  if (!AddEntries(state, frontEnd, entries)) return ExitFailed;
  if (!dryRun) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Told(out) << "Added entry " << first + static_cast<std::int32_t>(i) << " ("
                << EscapedName(entries[i].name) << ")\n";
    }
  }
  return ExitDone;
}

}  // namespace

const TVerb AddVerb{
    "add",
    "add ARCHIVE FILE... [--name NAME] [--dry-run]\n"
    "  Adds each FILE as a new entry after the last one, named as the file (its name without\n"
    "  the folder), or NAME with --name, which takes one FILE; - reads standard input and needs\n"
    "  --name. A name has at most 36 bytes; one the archive already has is refused (import\n"
    "  replaces an entry's bytes), and an archive holds at most 3000 entries. The bytes go to\n"
    "  the end of the file; entries whose bytes lie where the longer directory goes move there\n"
    "  too, their bytes unchanged. One write: all are added or none. Each entry added is a line\n"
    "  Added entry N (NAME) on standard output. --dry-run checks as the real run would, tells\n"
    "  where the bytes would go and writes nothing. Exits 0 when added (or it would be), 1 when\n"
    "  nothing was.\n",
    RunAdd};

}  // namespace tarvex::cli
