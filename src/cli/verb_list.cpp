#include <cstdio>
#include <map>
#include <ostream>

#include "archive/war_dir_entry.h"
#include "cli/archive_report.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"
#include "support/formatting.h"

namespace tarvex::cli {

namespace {

// A JSON string of the bytes read as Latin-1, so every byte is one character.
std::string JsonLatin1(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text.push_back('\\');
      text.push_back(c);
    } else if (byte < 0x20) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      text += escape;
    } else if (byte < 0x80) {
      text.push_back(c);
    } else {
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text + "\"";
}

std::string Hex(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
    text += hex;
  }
  return text;
}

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
  std::multimap<std::int32_t, std::string> problemsOf;
  std::vector<TArchiveProblem> problems;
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
    out << "{\"index\":" << i << ",\"name\":" << JsonLatin1(name) << ",\"name_hex\":\"" << Hex(name)
        << "\",\"kind\":\"" << KindWord(EntryKindOf(name)) << "\",\"size\":" << record.Size
        << ",\"offset\":" << record.Offset << ",\"text_flag\":" << record.TextFlag
        << ",\"problems\":[";
    const auto [first, end] = problemsOf.equal_range(i);
    for (auto it = first; it != end; ++it) {
      out << (it == first ? "" : ",") << JsonLatin1(it->second);
    }
    out << "]}\n";
  }
  err << frontEnd.lastStatus << '\n';
  if (IsNoArchive(state, state.WarStream->Size())) {
    err << "tarvex list: " << archive << " is not an archive of the game\n";
    return ExitFailed;
  }
  return ExitDone;
}

}  // namespace

const TVerb ListVerb{
    "list",
    "list ARCHIVE [--json]\n"
    "  One line per entry, fields separated by a TAB: index, kind (bitmap, pcx, wave, text,\n"
    "  other), size, offset, text flag, name. Name bytes outside printable ASCII are written as\n"
    "  \\xNN, a backslash as \\\\. With --json one JSON object per line instead: index, name (its\n"
    "  bytes read as Latin-1), name_hex, kind, size, offset, text_flag and the problems check\n"
    "  reports for the entry. The count goes to standard error. Opens the archive read-only.\n"
    "  Exits 0, or 1 when the file cannot be read or is no archive.\n",
    RunList};

}  // namespace tarvex::cli
