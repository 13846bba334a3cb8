#include <cstdio>
#include <ostream>

#include "archive/war_dir_entry.h"
#include "cli/console_front_end.h"
#include "cli/verbs.h"
#include "support/formatting.h"

namespace tarvex::cli {

namespace {

std::string EscapedName(const std::string& name) {
  std::string text;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      text += "\\\\";
    } else if (byte < 0x20 || byte > 0x7E) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text.push_back(c);
    }
  }
  return text;
}

int RunList(VerbArgs args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return UsageError(ListVerb, err, "expected one ARCHIVE");
  TVarConst state;
  TConsoleFrontEnd frontEnd(out, err);
  if (!OpenArchive(args[0], state, frontEnd, err)) return 1;
  for (std::int32_t i = 0; i < state.EntryCount; ++i) {
    const TWarDirEntry& record = state.WarEntries[static_cast<std::size_t>(i)];
    const std::string name = record.NameText();
    out << i << '\t' << KindWord(EntryKindOf(name)) << '\t' << PlainDecimal(record.Size) << '\t'
        << PlainDecimal(record.Offset) << '\t' << record.TextFlag << '\t' << EscapedName(name)
        << '\n';
  }
  err << frontEnd.lastStatus << '\n';
  return 0;
}

}  // namespace

const TVerb ListVerb{"list",
                     "list ARCHIVE\n"
                     "  One line per entry, fields separated by a TAB: index, kind (bitmap, pcx,\n"
                     "  wave, text, other), size, offset, text flag, name. Name bytes outside\n"
                     "  printable ASCII are written as \\xNN, a backslash as \\\\.\n",
                     RunList};

}  // namespace tarvex::cli
