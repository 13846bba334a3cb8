/*
 * Prints the directory of an archive, one line per entry, either as tab-separated fields or as
 * JSON objects. RunList parses the arguments, opens the archive for reading, walks the records in
 * index order and ends with the status text on err and an exit status that tells a full listing
 * from a partial or failed one. The constant at the end ties the verb's name and usage text to
 * that function.
 */
#include <map>
#include <ostream>

#include "archive/war_dir_entry.h"
#include "cli/archive_report.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/json_lines.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"
#include "support/formatting.h"

namespace tarvex::cli {

namespace {

int RunList(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(ListVerb);
  std::string archive;
  bool json = false;
  parser.app.add_option("ARCHIVE", archive)->required();
  parser.app.add_flag("--json", json);
  if (auto status = parser.Parse(args, err)) return *status;

  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  if (!OpenArchiveForReading(archive, state, frontEnd, err)) return ExitFailed;
  // A multimap because the relation goes both ways: an entry may have several problems, and a
  // problem that names entries 2 and 5 is stored once under each of them.
  std::multimap<std::int32_t, std::string> problemsOf;
  std::vector<TArchiveProblem> problems;
  // The tab-separated form has no column for problems, so the check is skipped there.
  if (json) {
    problems = ArchiveProblems(state);
    for (const TArchiveProblem& problem : problems) {
      for (const std::int32_t index : problem.entries) problemsOf.emplace(index, problem.text);
    }
  }
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(i)];
    const std::string name = record.NameText();
    if (!json) {
      out << i << '\t' << KindWord(EntryKindOf(name)) << '\t' << PlainDecimal(record.Size) << '\t'
          << PlainDecimal(record.Offset) << '\t' << record.TextFlag << '\t' << EscapedName(name)
          << '\n';
      continue;
    }
    out << "{\"index\":" << i << ",\"name\":" << JsonLatin1String(EscapedName(name))
        << ",\"name_latin1\":" << JsonLatin1String(name) << ",\"name_hex\":\"" << HexOf(name)
        << "\",\"kind\":\"" << KindWord(EntryKindOf(name)) << "\",\"size\":" << record.Size
        << ",\"offset\":" << record.Offset << ",\"text_flag\":" << record.TextFlag
        << ",\"problems\":[";
    const auto [first, end] = problemsOf.equal_range(i);
    // Equal keys keep their order of insertion, so the problems of an entry come out in the order
    // ArchiveProblems gave them. An entry without problems has an empty range and prints an empty
    // array.
    for (auto it = first; it != end; ++it) {
      out << (it == first ? "" : ",") << JsonLatin1String(it->second);
    }
    out << "]}\n";
  }
  err << frontEnd.lastStatus << '\n';
  // Tested before UnreadRecords, so a file that is no archive ends as failed, not as done in part.
  if (IsNoArchive(state, state.WarStream->Size())) {
    err << "tarvex list: " << archive << " is not an archive of the game\n";
    return ExitFailed;
  }
  return state.UnreadRecords > 0 ? ExitInPart : ExitDone;
}

}  // namespace

const TVerb ListVerb{
    "list",
    "list ARCHIVE [--json]\n"
    "  One line per entry, fields separated by a TAB: index, kind (bitmap, pcx, wave, text,\n"
    "  other), size, offset, text flag, name. Name bytes outside printable ASCII are written as\n"
    "  \\xNN, a backslash as \\\\: the form --name takes. With --json one JSON object per line\n"
    "  instead: index, name (as above), name_latin1 (its bytes read as Latin-1), name_hex, kind,\n"
    "  size, offset, text_flag and the problems check reports for the entry. The count goes to\n"
    "  standard error. Opens the archive read-only.\n"
    "  Exits 0, 3 when the directory goes on past the 3000 entries the table holds (the rest\n"
    "  are not listed), or 1 when the file cannot be read or is no archive.\n",
    RunList};

}  // namespace tarvex::cli
