#include <filesystem>
#include <ostream>

#include "archive/entry_data.h"
#include "cli/console_front_end.h"
#include "cli/verbs.h"

namespace tarvex::cli {

namespace {

int RunExtract(VerbArgs args, std::ostream& out, std::ostream& err) {
  std::string archive;
  std::optional<std::string> folder;
  std::vector<std::string> indexTexts;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 == args.size()) return UsageError(ExtractVerb, err, "-o needs a folder");
      folder = args[++i];
    } else if (archive.empty()) {
      archive = args[i];
    } else {
      indexTexts.push_back(args[i]);
    }
  }
  if (archive.empty() || !folder) return UsageError(ExtractVerb, err, "expected ARCHIVE -o DIR");
  if (!std::filesystem::is_directory(*folder)) {
    err << "tarvex extract: " << *folder << " is not a folder\n";
    return 1;
  }
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  if (!OpenArchive(archive, state, frontEnd, err)) return 1;
  std::vector<std::int32_t> selected;
  for (const std::string& text : indexTexts) {
    const auto index = EntryIndexArg(ExtractVerb, text, state, err);
    if (!index) return 1;
    selected.push_back(*index);
  }
  if (indexTexts.empty()) {
    for (std::int32_t i = 0; i < state.EntryCount; ++i) selected.push_back(i);
  }
  frontEnd.saveFolder = folder;
  const std::int32_t refused = ExtractEntry(state, frontEnd, selected);
  if (refused > 0) {
    err << "tarvex extract: " << refused << (refused == 1 ? " entry" : " entries")
        << " not extracted\n";
    return 3;
  }
  return 0;
}

}  // namespace

const TVerb ExtractVerb{
    "extract",
    "extract ARCHIVE -o DIR [INDEX...]\n"
    "  Writes the named entries (all when none is named) as files: the first into DIR, the\n"
    "  others beside it, each under its entry name made safe for the file system. A symbolic\n"
    "  link in a file's place is never followed: that entry is not extracted, the others are.\n"
    "  Exits 0 when every entry was written, 3 when some were not, 1 on a failure.\n",
    RunExtract};

}  // namespace tarvex::cli
