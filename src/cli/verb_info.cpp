/*
 * Reports on an archive as a whole: how full its table is, how its bytes are used, whether a
 * journal lies beside it and how many names the file has. All figures are gathered first and then
 * printed either as text or as one JSON object, so both forms tell the same facts. The layout
 * check supplies the unused bytes and the twins, while the open stream supplies the size, the
 * journal and the links.
 */
#include <ostream>
#include <set>
#include <string>

#include "archive/archive_check.h"
#include "archive/journal.h"
#include "archive/open_archive.h"
#include "cli/console_front_end.h"
#include "cli/json_lines.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"
#include "platform/platform.h"

namespace tarvex::cli {

namespace {

enum class TJournalState { None, Present, Foreign };

// None leaves the switch and shares the last return, so a value without a case would also read as
// "none". With no default label, compilers can warn when a new state is not handled. The words
// appear in the text and in the JSON alike.
const char* JournalWord(TJournalState journal) {
  switch (journal) {
    case TJournalState::Present:
      return "present";
    case TJournalState::Foreign:
      return "foreign";
    case TJournalState::None:
      break;
  }
  return "none";
}

int RunInfo(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(InfoVerb);
  std::string archive;
  bool json = false;
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_flag("--json", json);
  if (auto status = parser.Parse(args, err)) return *status;
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  frontEnd.printStatus = false;
  // The open plays back a journal it trusts and leaves a foreign one alone (state.ForeignJournal):
  // what lies beside the archive afterwards is told.
  if (!OpenArchiveForReading(archive, state, frontEnd, err)) return ExitFailed;
  // Taken after the open, because playing back a journal may change the file; an earlier size
  // might not fit the directory now in `state`.
  const std::int64_t fileSize = state.WarStream->Size();
  if (IsNoArchive(state, fileSize)) {
    err << "tarvex info: " << archive << " is not an archive of the game\n";
    return ExitFailed;
  }

  std::int64_t unused = 0;
  // A set, so that an entry named by more than one problem counts once: problems with entries 2, 5
  // and 5, 8 give three twins and not four.
  std::set<std::int32_t> twins;
  for (const TArchiveProblem& problem : CheckArchiveLayout(state)) {
    if (problem.kind == TProblemKind::Unused) unused += problem.bytes;
    if (problem.kind == TProblemKind::Twins)
      twins.insert(problem.entries.begin(), problem.entries.end());
  }
  // Records past the table may use any byte after it: what is unused is not known then.
  const bool unusedKnown = state.UnreadRecords == 0;
  // Built from the resolved path and not from the argument, so the path told can differ from what
  // the user typed, for instance when that was a symbolic link.
  const std::string journalPath = JournalPathFor(state.WarStream->ResolvedPath());
  TJournalState journal = TJournalState::None;
  // Asked first because a foreign journal is left where it lies: tested the other way round, it
  // could be told as merely present and its reason lost.
  if (state.ForeignJournal) {
    journal = TJournalState::Foreign;
  } else if (JournalIsThere(*state.WarStream)) {
    journal = TJournalState::Present;
  }
  const std::uint64_t links = state.WarStream->NameCount();
  // One less than MaxWarEntries, so that constant must not be used as the number of usable
  // entries. This value is both the size shown and the divisor of the percentage.
  const int tableSize = MaxWarEntries - 1;

  if (json) {
    // Each later key brings its own comma in front, so the optional journal_why can be left out
    // without breaking the object. The byte counts that are not known are printed as a bare null,
    // not as 0, which would read as a real count.
    out << "{\"entries\":" << state.EntryCount << ",\"table_size\":" << tableSize
        << ",\"unread_records\":" << state.UnreadRecords << ",\"file_size\":" << fileSize
        << ",\"bytes_used\":" << (unusedKnown ? std::to_string(fileSize - unused) : "null")
        << ",\"bytes_unused\":" << (unusedKnown ? std::to_string(unused) : "null")
        << ",\"twins\":" << twins.size() << ",\"journal\":\"" << JournalWord(journal) << "\"";
    if (state.ForeignJournal)
      out << ",\"journal_why\":" << JsonLatin1String(state.ForeignJournal->why);
    out << ",\"links\":" << links << "}\n";
  } else {
    // The percentage multiplies before it divides, as whole numbers would otherwise give 0 for any
    // table that is not full. It rounds down: 2999 of 3000 shows 99%, so 100% appears only when
    // the table is full.
    out << "entries: " << state.EntryCount << '\n'
        << "table: " << state.EntryCount << " of " << tableSize << " entries, "
        << state.EntryCount * 100 / tableSize << "% full";
    // The table line is still open here, so the note joins it; the line break comes with the file
    // size below. The journal line is built in the same way.
    if (state.UnreadRecords > 0) {
      out << "; the directory goes on past it: " << state.UnreadRecords
          << (state.UnreadRecords == 1 ? " record" : " records") << " not read";
    }
    out << "\nfile size: " << fileSize << " bytes\n";
    if (unusedKnown) {
      out << "bytes used: " << fileSize - unused << "\nbytes unused: " << unused << '\n';
    } else {
      out << "bytes used: not known\nbytes unused: not known\n";
    }
    out << "twins: " << twins.size() << (twins.size() == 1 ? " entry\n" : " entries\n")
        << "journal: " << JournalWord(journal);
    if (journal != TJournalState::None) out << ", " << journalPath;
    if (state.ForeignJournal) out << ": " << state.ForeignJournal->why;
    out << "\nlinks: " << links << '\n';
  }
  // The report has been printed in full by now; the status tells that the directory it describes
  // was read only in part.
  return state.UnreadRecords > 0 ? ExitInPart : ExitDone;
}

}  // namespace

const TVerb InfoVerb{
    "info",
    "info ARCHIVE [--json]\n"
    "  Tells of the archive as a whole, one line each: the number of entries, how full the\n"
    "  table of 3000 entries is (and how many records lie past it), the file's size, the bytes\n"
    "  entries and records use and those no entry uses, how many entries are twins (they share\n"
    "  all their bytes with another), whether a journal lies beside the archive (none, present,\n"
    "  or foreign: one the open left alone, and why) and how many names (hard links) the file\n"
    "  has. With --json one JSON object: entries, table_size, unread_records, file_size,\n"
    "  bytes_used, bytes_unused (null when the directory goes on past the table), twins,\n"
    "  journal, journal_why (for a foreign one), links. Opens the archive read-only. Exits 0,\n"
    "  3 when the directory goes on past the table, 1 when the file cannot be read or is no\n"
    "  archive.\n",
    RunInfo};

}  // namespace tarvex::cli
