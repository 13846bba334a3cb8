/*
 * Saves entries of an archive as files, or sends the bytes of a single entry to standard output.
 * Saving is left to ExtractEntry, which reports through a front end of this verb's own; that front
 * end sends each report to the right stream and escapes the entry name at its start. For this it
 * needs the names in the order of the reports, so the run fills that list before it starts the
 * extraction.
 */
#include <algorithm>
#include <filesystem>
#include <ostream>

#include "archive/entry_data.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"

namespace tarvex::cli {

namespace {

// Saved entries are data of the verb; a refused one is a diagnostic.
class TExtractFrontEnd : public TConsoleFrontEnd {
 public:
  // Both streams are held by reference and must outlive the front end. They are kept here a second
  // time because the override below chooses between them itself.
  TExtractFrontEnd(std::ostream& out, std::ostream& err)
      : TConsoleFrontEnd(out, err), out_(out), err_(err) {}
  // The names of the entries in the order the extract takes them, which is the order of their
  // indices: each line it writes begins with the next, which is written as list writes it.
  std::vector<std::string> names;

  // The text is recorded even when printing is off, so lastStatus stays current. A text that does
  // not begin with the expected name is printed as it stands and leaves `next_` where it is.
  void SetStatusText(const std::string& text) override {
    lastStatus = text;
    if (!printStatus) return;
    std::string name;
    // With names A.BMP and B.TXT and the text "A.BMP Saved to x", the name taken is A.BMP, the
    // rest is " Saved to x" and `next_` moves on to B.TXT. While the list is still empty, as
    // during the open, nothing is split off.
    if (next_ < names.size() && text.starts_with(names[next_])) name = names[next_++];
    const std::string rest = text.substr(name.size());
    (rest.starts_with(" Not Saved: ") ? err_ : out_) << EscapedName(name) << rest << '\n';
  }

 private:
  std::size_t next_ = 0;
  std::ostream& out_;
  std::ostream& err_;
};

int RunExtract(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(ExtractVerb);
  std::string archive;
  std::string folder;
  std::vector<std::string> entryTexts;
  bool ignoreCase = false;
  parser.AcceptSelectors(ignoreCase, true, entryTexts);
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_option("ENTRY", entryTexts);
  parser.app.add_option("-o", folder)->required();
  if (auto status = parser.Parse(args, err)) return *status;
  const bool toOutput = folder == "-";
  // The bytes are written without any separator, so two entries would run together on standard
  // output. The test also makes entryTexts.front() below valid.
  if (toOutput && entryTexts.size() != 1) {
    return UsageError(ExtractVerb, err, "-o - writes one ENTRY to standard output: name one");
  }
  if (!toOutput && !std::filesystem::is_directory(folder)) {
    err << "tarvex extract: " << folder << " is not a folder\n";
    return ExitFailed;
  }
  TVarConst state;
  TExtractFrontEnd frontEnd(out, err);
  if (!OpenArchiveForReading(archive, state, frontEnd, err)) return ExitFailed;
  if (toOutput) {
    const TOneSelection one =
        SelectOneEntry(ExtractVerb, entryTexts.front(), state, err, ignoreCase);
    if (one.status != ExitDone) return one.status;
    // Leaves the bytes of the entry in state.EntryBuffer, from which they are written unchanged,
    // with no name or line end added.
    ReadEntry(state, one.index);
    out.write(reinterpret_cast<const char*>(state.EntryBuffer.data()),
              static_cast<std::streamsize>(state.EntryBuffer.size()));
    return ExitDone;
  }
  std::vector<std::int32_t> selected;
  if (entryTexts.empty()) {
    for (std::int32_t i = 0; i < state.EntryCount; ++i) selected.push_back(i);
  } else {
    TSelection chosen = SelectEntries(ExtractVerb, entryTexts, state, err, ignoreCase);
    if (chosen.status != ExitDone) return chosen.status;
    selected = std::move(chosen.entries);
  }
  // A sorted copy without repeats, made for the names alone; `selected` itself goes to
  // ExtractEntry as the user gave it. A selection of 5, 2, 5 gives the names of 2 and 5. A name
  // left in twice would hold up the matching in SetStatusText, and the names after it would be
  // printed without escaping.
  std::vector<std::int32_t> order(selected);
  std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  for (const std::int32_t index : order) {
    frontEnd.names.push_back(state.WarEntries[static_cast<std::size_t>(index)].NameText());
  }
  frontEnd.saveFolder = folder;
  const std::int32_t refused = ExtractEntry(state, frontEnd, selected);
  if (refused > 0) {
    err << "tarvex extract: " << refused << (refused == 1 ? " entry" : " entries")
        << " not extracted\n";
    return ExitInPart;
  }
  return ExitDone;
}

}  // namespace

const TVerb ExtractVerb{
    "extract",
    "extract ARCHIVE -o DIR [ENTRY...]\n"
    "extract ARCHIVE -o - ENTRY\n"
    "  Writes the named entries (all when none is named) as files: the first into DIR, the\n"
    "  others beside it, each under its entry name made safe for the file system (and its index\n"
    "  after that when an earlier entry had the name). A symbolic link in a file's place is\n"
    "  never followed: that entry is not extracted, the others are. Each file written is a line\n"
    "  NAME Saved to FILE on standard output, NAME as list prints it.\n"
    "  With -o - the bytes of the one ENTRY go to standard output. Opens the archive read-only.\n"
    "  ENTRY may be --index N or --name NAME; -i ignores the case of names (see tarvex --help).\n"
    "  Exits 0 when every entry was written, 3 when some were not, 1 on a failure.\n",
    RunExtract};

}  // namespace tarvex::cli
