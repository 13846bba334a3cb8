/*
 * Lists an archive's problems on standard output, one line each, and sums them up on standard
 * error, so that --json output can be parsed line by line without the summary in it. The findings
 * come from ArchiveProblems; the loop prints them and counts those that IsNote calls notes, and
 * the counts then decide the summary's wording and the exit status.
 */
#include <ostream>
#include <string>

#include "cli/archive_report.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/json_lines.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"

namespace tarvex::cli {

namespace {

int RunCheck(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(CheckVerb);
  std::string archive;
  bool json = false;
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_flag("--json", json);
  if (auto status = parser.Parse(args, err)) return *status;
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  if (!OpenArchiveForReading(archive, state, frontEnd, err)) return ExitFailed;
  const std::vector<TArchiveProblem> problems = ArchiveProblems(state);
  std::size_t notes = 0;
  for (const TArchiveProblem& problem : problems) {
    const bool note = IsNote(problem.kind);
    notes += note ? 1 : 0;
    if (!json) {
      // The text can hold entry names with any bytes; escaping keeps each finding on one line, as
      // a line feed becomes \x0A.
      out << (note ? "note: " : "") << EscapedName(problem.text) << '\n';
      continue;
    }
    // The kind goes between the quotes without escaping, so ProblemKindWord has to return words
    // free of quotes, backslashes and control characters.
    out << "{\"kind\":\"" << ProblemKindWord(problem.kind)
        << "\",\"note\":" << (note ? "true" : "false") << ",\"entries\":[";
    for (std::size_t i = 0; i < problem.entries.size(); ++i) {
      // The comma comes before each index but the first: entries 3 and 7 give [3,7], and a finding
      // without entries gives [].
      out << (i == 0 ? "" : ",") << problem.entries[i];
    }
    out << "],\"problem\":" << JsonLatin1String(problem.text) << "}\n";
  }
  // Notes are counted among the problems, so this cannot wrap below zero: five findings with two
  // notes leave three problems.
  const std::size_t damaged = problems.size() - notes;
  // Both word forms bring their own leading space: 1 gives "1 problem", 3 gives "3 problems".
  const auto counted = [](std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
  };
  err << archive << ": " << frontEnd.lastStatus << ", "
      << (damaged == 0 ? std::string("no problem") : counted(damaged, " problem", " problems"))
      << (notes == 0 ? std::string() : ", " + counted(notes, " note", " notes")) << '\n';
  // Problems outrank unread records: an archive with both exits with ExitFailed. Notes alone do
  // not change the status.
  if (damaged > 0) return ExitFailed;
  return state.UnreadRecords > 0 ? ExitInPart : ExitDone;
}

}  // namespace

const TVerb CheckVerb{
    "check",
    "check ARCHIVE [--json]\n"
    "  Reports the archive's health, one line per problem: a record cut short, a file that is\n"
    "  no archive, entries with a negative Size or Offset, entries past the end of the file or\n"
    "  overlapping the directory table, entries sharing some of their bytes, and BMP and PCX\n"
    "  entries whose header their reader refuses. Lines that begin \"note: \" tell of entries\n"
    "  sharing all their bytes (twins, which a compacted copy keeps), bytes that no entry uses\n"
    "  (left by entries that grew; compact drops them) and a directory that goes on past the\n"
    "  3000 entries the table holds. It reads the directory and the pictures' headers, not\n"
    "  their pixels. With --json one JSON object per line: kind (cut-short, no-archive,\n"
    "  negative, past-end, over-directory, overlapping, twins, unused, table-full,\n"
    "  picture-header), note (true or false), entries, problem. Opens the archive read-only.\n"
    "  Exits 0 when there is nothing but notes, 1 when there is a problem or the archive\n"
    "  cannot be read, 3 when the first 3000 entries have none but the directory goes on past\n"
    "  them (the rest, and bytes unused, are not checked).\n",
    RunCheck};

}  // namespace tarvex::cli
