/*
 * Searches entries of an archive for a byte pattern and prints matching lines, entry names or
 * counts. The entries pass two sieves first: which ones the arguments and -a choose, and which of
 * those lie inside the file. The survivors are handed with their records to a search that runs in
 * steps, and its hits are printed between the steps. An entry that cannot be searched does not
 * stop the others, but it does decide the exit status.
 */
#include <exception>
#include <ostream>
#include <string_view>
#include <utility>

#include "archive/archive_check.h"
#include "archive/entry_search.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/shared_options.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"

namespace tarvex::cli {

namespace {

// What grep answers when it could not do all it was asked: a usage error, an archive that cannot
// be read, an entry that cannot be searched.
constexpr int ExitTrouble = 2;

// The amount handed to each Step call, 1048576. Between two calls the hits are printed and `out`
// is looked at, so a larger value makes both the first lines and the notice of a failed output
// wait longer.
constexpr std::size_t SearchStepBytes = 1024 * 1024;

int RunGrep(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(GrepVerb);
  std::string pattern;
  std::string archive;
  std::vector<std::string> entryTexts;
  bool ignoreCase = false;
  bool namesOnly = false;
  bool counts = false;
  bool allEntries = false;
  parser.AcceptSelectors(ignoreCase, true, entryTexts);
  CLI::Option* names = parser.app.add_flag("-l,--files-with-matches", namesOnly);
  // Names and counts are two forms of the same output, so the parser refuses -l and -c together
  // and the loop below never has to choose between them.
  parser.app.add_flag("-c,--count", counts)->excludes(names);
  parser.app.add_flag("-a,--all-entries", allEntries);
  parser.app.add_option("PATTERN", pattern)->required();
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_option("ENTRY", entryTexts);
  if (auto status = parser.Parse(args, err)) return *status;
  // Tested before the archive is opened, so a pattern that cannot be used is answered as a usage
  // error whatever state the archive is in.
  if (const std::string problem = PatternProblem(pattern); !problem.empty()) {
    return UsageError(GrepVerb, err, problem);
  }

  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  if (!OpenArchiveForReading(archive, state, frontEnd, err)) return ExitTrouble;
  const std::int64_t fileSize = state.WarStream->Size();
  if (IsNoArchive(state, fileSize)) {
    err << "tarvex grep: " << archive << " is not an archive of the game\n";
    return ExitTrouble;
  }
  // Records past the table are not searched, as no verb reads them: the open has warned of them.
  bool trouble = false;

  // The ENTRY arguments narrow the entries searched; they do not widen them past the text
  // entries without -a.
  std::vector<std::int32_t> chosen;
  if (entryTexts.empty()) {
    chosen = SearchedEntries(state.WarEntries, state.EntryCount, allEntries);
  } else {
    const TSelection selected = SelectEntries(GrepVerb, entryTexts, state, err, ignoreCase);
    // The status of the selection is not passed on as it is, unlike in export and extract: here
    // ExitFailed is the answer for a search that found nothing.
    if (selected.status != ExitDone) return ExitTrouble;
    std::size_t passedOver = 0;
    for (const std::int32_t index : selected.entries) {
      // A named entry passed over here is told but is not trouble. When all the named entries are
      // passed over, the search runs over an empty list and the answer is that nothing matched.
      if (IsSearchedEntry(state.WarEntries[static_cast<std::size_t>(index)], allEntries)) {
        chosen.push_back(index);
      } else {
        ++passedOver;
      }
    }
    if (passedOver > 0) {
      Told(err) << "tarvex grep: " << passedOver
                << (passedOver == 1 ? " entry selected is no text entry and was"
                                    : " entries selected are no text entries and were")
                << " not searched; -a searches them too\n";
    }
  }
  // Pairs the index in the directory with the entry's record, because places in this list and
  // indices part ways as soon as one entry is left out.
  std::vector<std::pair<std::int32_t, TWarDirEntry>> searched;
  for (const std::int32_t index : chosen) {
    const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(index)];
    if (!EntryReadable(record, fileSize)) {
      err << "tarvex grep: entry " << index << " (" << EscapedName(record.NameText())
          << ") lies outside the file and cannot be searched\n";
      trouble = true;
      continue;
    }
    searched.emplace_back(index, record);
  }

  // Lines are printed as the search finds them, so that a long search shows its first lines at
  // once and never holds all of them.
  std::size_t matches = 0;
  try {
    TEntrySearch search(*state.WarStream, searched, TSearchOptions{pattern, !ignoreCase, true});
    const auto nameOf = [&state](std::int32_t index) {
      return EscapedName(state.WarEntries[static_cast<std::size_t>(index)].NameText());
    };
    std::vector<std::size_t> countOf(searched.size(), 0);  // with -c, by place in `searched`
    std::size_t place = 0;
    std::int32_t lastNamed = -1;
    // The test of `out` ends the search when the output can no longer be written, for example
    // because its reader has gone. The status then rests on the matches found so far.
    while (!search.Done() && out) {
      for (const TSearchHit& hit : search.Step(SearchStepBytes)) {
        ++matches;
        // `place` only moves forward, which relies on hits arriving in the order of `searched`.
        // With entries 3, 7 and 9 searched and one hit each in 7 and 9, it goes from 0 to 1 to 2
        // and the counts become 0, 1, 1.
        if (counts) {
          while (searched[place].first != hit.entry) ++place;
          ++countOf[place];
        } else if (namesOnly) {
          // Comparing with the last name printed is enough while the hits of an entry follow one
          // another. The start value -1 equals no index, so the first hit is always named.
          if (hit.entry != lastNamed) out << nameOf(hit.entry) << '\n';
          lastNamed = hit.entry;
        } else {
          out << nameOf(hit.entry) << ':' << hit.line << ':';
          // A cut hit carries just a part of its line, so the line is read again from its start,
          // which is the offset less the column: offset 5000 and column 1200 give 3800. The bytes
          // go to `out` piece by piece, so a very long line need not be gathered here first.
          if (hit.cutBefore || hit.cutAfter) {
            ReadWholeLine(*state.WarStream, state.WarEntries[static_cast<std::size_t>(hit.entry)],
                          hit.offset - hit.column, [&out](std::string_view bytes) {
                            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                          });
          } else {
            out.write(hit.text.data(), static_cast<std::streamsize>(hit.text.size()));
          }
          out << '\n';
        }
      }
    }
    // Printed after the search because a count is final only then. Entries without a match are
    // listed with 0.
    if (counts) {
      for (std::size_t i = 0; i < searched.size(); ++i) {
        out << nameOf(searched[i].first) << ':' << countOf[i] << '\n';
      }
    }
  } catch (const std::exception& failure) {
    err << "tarvex grep: " << archive << ": " << failure.what() << '\n';
    return ExitTrouble;
  }
  // Trouble outranks matches: when lines were found but one entry lay outside the file, the answer
  // is 2, so a caller can tell a partial search from a full one.
  if (trouble) return ExitTrouble;
  return matches > 0 ? ExitDone : ExitFailed;
}

}  // namespace

const TVerb GrepVerb{
    "grep",
    "grep [-i] [-l | -c] [-a] PATTERN ARCHIVE [ENTRY...]\n"
    "  Searches the text entries (with -a, --all-entries: every entry) for the bytes of\n"
    "  PATTERN, taken as they stand, and prints each line that holds them as NAME:LINE:TEXT:\n"
    "  the entry's name as list prints it, the line's number and its bytes as they are. Lines\n"
    "  end at CR LF, as the text editor counts them. -i (--ignore-case) takes the capitals of\n"
    "  Latin-1 and their small letters as one in PATTERN, and A-Z and a-z in ENTRY names.\n"
    "  -l (--files-with-matches) prints the name of each entry with a match once; -c\n"
    "  (--count) prints NAME:COUNT, the lines that match, for every entry searched. ENTRY\n"
    "  arguments narrow the search to the entries they select (the text entries among them,\n"
    "  without -a). Opens the archive read-only.\n"
    "  Exits 0 when a line matched, 1 when none did, 2 on a usage error, an archive that\n"
    "  cannot be read or an entry that cannot be searched.\n",
    RunGrep, ExitTrouble};

}  // namespace tarvex::cli
