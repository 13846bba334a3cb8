/*
 * Copies the bytes of the selected entries to standard output in the order of the selection. It
 * goes over the selection twice: the first pass checks every record against the file's size, the
 * second loads one entry at a time into the state's EntryBuffer and writes it out before the next
 * load takes its place.
 */
#include <ostream>

#include "archive/archive_check.h"
#include "archive/entry_data.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"

namespace tarvex::cli {

namespace {

int RunCat(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(CatVerb);
  std::string archive;
  std::vector<std::string> entryTexts;
  bool ignoreCase = false;
  parser.AcceptSelectors(ignoreCase, true, entryTexts);
  parser.app.add_option("ARCHIVE", archive)->required();
  // Not marked as required, because --index and --name put their selectors into the same list; the
  // check after parsing covers all three ways of naming an entry.
  parser.app.add_option("ENTRY", entryTexts);
  if (auto status = parser.Parse(args, err)) return *status;
  if (entryTexts.empty()) return UsageError(CatVerb, err, "missing ENTRY: name one or more");
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  if (!OpenArchiveForReading(archive, state, frontEnd, err)) return ExitFailed;
  const TSelection selected = SelectEntries(CatVerb, entryTexts, state, err, ignoreCase);
  // SelectEntries has already told the reason on err, so only its status is passed on.
  if (selected.status != ExitDone) return selected.status;
  // Nothing is written unless every entry can be read: a stream with one missing in its middle
  // would pass for whole.
  const std::int64_t fileSize = state.WarStream->Size();
  for (const std::int32_t index : selected.entries) {
    const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(index)];
    if (!EntryReadable(record, fileSize)) {
      err << "tarvex cat: entry " << index << " (" << EscapedName(record.NameText())
          << ") lies outside the file and cannot be read; nothing was written\n";
      return ExitFailed;
    }
  }
  for (const std::int32_t index : selected.entries) {
    ReadEntry(state, index);
    // Written by length and not as text, so zero bytes pass through and an empty entry adds
    // nothing.
    out.write(reinterpret_cast<const char*>(state.EntryBuffer.data()),
              static_cast<std::streamsize>(state.EntryBuffer.size()));
    // A failed write ends the verb at once; entries written before it may already have reached the
    // reader.
    if (!out) return ExitFailed;
  }
  return ExitDone;
}

}  // namespace

const TVerb CatVerb{
    "cat",
    "cat ARCHIVE [-i] ENTRY...\n"
    "  Writes the bytes of the named entries to standard output, one after the other with\n"
    "  nothing between them, in the order first named (an entry named twice is written once).\n"
    "  Opens the archive read-only. Exits 0, or 1 when an ENTRY selects nothing or an entry\n"
    "  lies outside the file: then nothing is written.\n",
    RunCat};

}  // namespace tarvex::cli
