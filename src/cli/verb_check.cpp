#include <ostream>

#include "cli/archive_report.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/json_lines.h"
#include "cli/shared_options.h"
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
  frontEnd.detailStatus = false;  // the count is said once, below
  if (!OpenArchiveForReading(archive, state, frontEnd, err)) return ExitFailed;
  const std::vector<TArchiveProblem> problems = ArchiveProblems(state);
  for (const TArchiveProblem& problem : problems) {
    if (!json) {
      out << EscapedName(problem.text) << '\n';
      continue;
    }
    out << "{\"entries\":[";
    for (std::size_t i = 0; i < problem.entries.size(); ++i) {
      out << (i == 0 ? "" : ",") << problem.entries[i];
    }
    out << "],\"problem\":" << JsonLatin1String(problem.text) << "}\n";
  }
  (problems.empty() && state.UnreadRecords == 0 ? Told(err) : err)
      << archive << ": " << frontEnd.lastStatus << ", "
      << (problems.empty()
              ? std::string("no problem")
              : std::to_string(problems.size()) + (problems.size() == 1 ? " problem" : " problems"))
      << '\n';
  if (!problems.empty()) return ExitFailed;
  return state.UnreadRecords > 0 ? ExitInPart : ExitDone;
}

}  // namespace

const TVerb CheckVerb{
    "check",
    "check ARCHIVE [--json]\n"
    "  Reports the archive's health, one line per problem: a record cut short, a file that is\n"
    "  no archive, entries with a negative Size or Offset, entries past the end of the file or\n"
    "  overlapping the directory table, entries sharing bytes (twins when they share all of\n"
    "  them), BMP and PCX entries whose header their reader refuses, and bytes that no entry\n"
    "  uses (left by entries that grew). It reads the directory and the pictures' headers, not\n"
    "  their pixels. With --json one JSON object per problem: entries, problem. Opens the\n"
    "  archive read-only. Exits 0 when there is no problem, 1 when there are some or the\n"
    "  archive cannot be read, 3 when the first 3000 entries have none but the directory goes\n"
    "  on past them (the rest, and bytes unused, are not checked).\n",
    RunCheck};

}  // namespace tarvex::cli
