/*
 * Compares two archives entry by entry and answers with the exit statuses of diff. Both sides are
 * opened and vetted before the comparison runs, so it works on two directories that were read
 * whole. Each compared entry carries an index into either side, negative where that side lacks it,
 * and the printing turns the pair into a TAB line or a JSON object. Differences go to `out` and
 * diagnostics to `err`, so the two can be redirected apart.
 */
#include <exception>
#include <ostream>

#include "archive/archive_check.h"
#include "archive/archive_compare.h"
#include "archive/open_archive.h"
#include "cli/console_front_end.h"
#include "cli/entry_names.h"
#include "cli/json_lines.h"
#include "cli/shared_options.h"
#include "cli/verb_parser.h"
#include "cli/verbs.h"
#include "support/formatting.h"

namespace tarvex::cli {

namespace {

// diff(1)'s statuses: the archives are the same, they differ, or they could not be compared.
constexpr int ExitSame = 0;
constexpr int ExitDiffer = 1;
constexpr int ExitTrouble = 2;

// Opens one side read-only; false, with the reason on `err`, when it cannot be compared.
bool OpenSide(const std::string& path, TVarConst& state, std::ostream& out, std::ostream& err) {
  TConsoleFrontEnd frontEnd(out, err);
  // Set before the open, so that status texts of the open do not mix with the difference lines,
  // which go to the same `out`.
  frontEnd.printStatus = false;
  if (!OpenArchiveForReading(path, state, frontEnd, err)) return false;
  if (IsNoArchive(state, state.WarStream->Size())) {
    err << "tarvex diff: " << path << " is not an archive of the game\n";
    return false;
  }
  // Records that were not read would be absent from the comparison, and an entry held by both
  // archives could then pass for an added or removed one. A side with such records is therefore
  // refused as a whole.
  if (state.UnreadRecords > 0) {
    err << "tarvex diff: " << path << ": " << UnreadRecordsText(state)
        << " (the directory goes on past the table): it cannot be compared whole\n";
    return false;
  }
  return true;
}

// The pointer returned points into `text`, so the caller owns the string and must keep it
// unchanged while the pointer is in use. An index of 4 gives "4" and -1 gives "null", which the
// JSON line prints without quotes so that it reads as a null and not as a string.
const char* IndexOrNull(std::int32_t index, std::string& text) {
  text = index < 0 ? "null" : std::to_string(index);
  return text.c_str();
}

void PrintDifference(const TEntryComparison& entry, const TVarConst& older, const TVarConst& newer,
                     bool json, std::ostream& out) {
  // The name comes from the newer side when that has the entry and from the older one otherwise:
  // with olderIndex 7 and newerIndex -1 it is read from record 7 of `older`. One of the two must
  // be 0 or more, since the cast below would turn a negative index into a huge subscript.
  const TVarConst& side = entry.newerIndex >= 0 ? newer : older;
  const std::int32_t index = entry.newerIndex >= 0 ? entry.newerIndex : entry.olderIndex;
  const std::string name = side.WarEntries[static_cast<std::size_t>(index)].NameText();
  if (!json) {
    out << DifferenceWord(entry.difference) << '\t' << EscapedName(name) << '\n';
    return;
  }
  const auto sizeOf = [](const TVarConst& state, std::int32_t at) {
    return at < 0 ? std::string("null")
                  : std::to_string(state.WarEntries[static_cast<std::size_t>(at)].Size);
  };
  std::string olderText, newerText;
  // The name is given three times because the escaped form is made for display: name_latin1 and
  // name_hex are built from the unescaped name.
  out << "{\"difference\":\"" << DifferenceWord(entry.difference)
      << "\",\"name\":" << JsonLatin1String(EscapedName(name))
      << ",\"name_latin1\":" << JsonLatin1String(name) << ",\"name_hex\":\"" << HexOf(name)
      << "\",\"old_index\":" << IndexOrNull(entry.olderIndex, olderText)
      << ",\"new_index\":" << IndexOrNull(entry.newerIndex, newerText)
      << ",\"old_size\":" << sizeOf(older, entry.olderIndex)
      << ",\"new_size\":" << sizeOf(newer, entry.newerIndex) << "}\n";
}

int RunDiff(VerbArgs args, std::ostream& out, std::ostream& err) {
  TVerbParser parser(DiffVerb);
  std::string olderPath;
  std::string newerPath;
  bool json = false;
  parser.app.add_option("OLD", olderPath)->required();
  parser.app.add_option("NEW", newerPath)->required();
  parser.app.add_flag("--json", json);
  if (auto status = parser.Parse(args, err)) return *status;

  TVarConst older;
  TVarConst newer;
  // The second archive is not opened when the first fails, so one reason is told and not two.
  if (!OpenSide(olderPath, older, out, err) || !OpenSide(newerPath, newer, out, err)) {
    return ExitTrouble;
  }
  TArchiveComparison comparison;
  try {
    comparison = CompareArchives(older, newer);
  } catch (const std::exception& failure) {
    err << "tarvex diff: " << failure.what() << '\n';
    return ExitTrouble;
  }
  // The subscript is the numeric value of TEntryDifference, so the array must have a place for
  // every value of that type. A fifth kind of difference needs a longer array here as well as a
  // word in the summary.
  std::int32_t counts[4] = {};
  for (const TEntryComparison& entry : comparison.entries) {
    ++counts[static_cast<int>(entry.difference)];
    if (entry.difference != TEntryDifference::Same) {
      PrintDifference(entry, older, newer, json, out);
    }
  }
  const auto count = [&](TEntryDifference difference) {
    return counts[static_cast<int>(difference)];
  };
  Told(err) << count(TEntryDifference::Changed) << " changed, " << count(TEntryDifference::Added)
            << " added, " << count(TEntryDifference::Removed) << " removed, "
            << count(TEntryDifference::Same) << " the same\n";
  return comparison.Differ() ? ExitDiffer : ExitSame;
}

}  // namespace

// ExitTrouble is handed over with the verb because status 1 already means that the archives
// differ, while the usage text promises 2 for a usage error.
const TVerb DiffVerb{
    "diff",
    "diff OLD NEW [--json]\n"
    "  Compares two archives, both opened read-only. Entries are matched by name (all 36 bytes\n"
    "  of the record's name field), the k-th entry of a repeated name with the k-th of that\n"
    "  name in the other archive, and compared by their bytes. One line per difference, fields\n"
    "  separated by a TAB: changed (both have it, with other bytes), added (only NEW has it) or\n"
    "  removed (only OLD has it), then the name as list prints it; the entries of NEW in their\n"
    "  order, then those only OLD has. With --json one JSON object per line instead:\n"
    "  difference, name, name_latin1, name_hex, old_index, new_index, old_size, new_size (null\n"
    "  for the side that lacks the entry). The counts go to standard error.\n"
    "  Exits 0 when both hold the same entries with the same bytes, 1 when they differ, 2 on\n"
    "  trouble (a usage error, an archive that cannot be read or whose directory goes on past\n"
    "  the 3000 entries the table holds), as diff does.\n",
    RunDiff, ExitTrouble};

}  // namespace tarvex::cli
