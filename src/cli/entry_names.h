#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "archive/var_const.h"
#include "cli/verbs.h"

namespace tarvex::cli {

// An entry name as list prints it: bytes outside printable ASCII as \xNN, a backslash as \\.
std::string EscapedName(std::string_view name);

// The bytes an argument names: \xNN and \\ as EscapedName writes them; any other backslash is
// itself.
std::string UnescapedName(std::string_view text);

// The ENTRY argument that --index N or --name NAME stands for (see TVerbParser), which no word of
// a command line can be: it starts with a zero byte.
std::string IndexSelector(std::string_view number);
std::string NameSelector(std::string_view name);
bool IsOptionSelector(std::string_view text);

// The entries the arguments select, each once, in the order first selected; `status` is
// ExitDone, else the exit status of the refusal reported on `err`.
struct TSelection {
  std::vector<std::int32_t> entries;
  int status = ExitDone;
};

// An argument from --index is an index, one from --name the entries of that name (up to its first
// zero byte, after UnescapedName). A bare argument is an index when it is a decimal number, unless
// an entry has that very name, which is a usage error; else the entries of that name; else, when
// it holds *, ? or [, the entries whose name matches it as a pattern. With `ignoreCase` names and
// patterns are compared with the ASCII letters of either case as one. One that selects nothing is
// reported on `err` for `verb`, and the selection fails.
TSelection SelectEntries(const TVerb& verb, const std::vector<std::string>& texts,
                         const TVarConst& state, std::ostream& err, bool ignoreCase = false);

// SelectEntries for a verb that acts on one entry: a name or pattern must select exactly one.
struct TOneSelection {
  std::int32_t index = -1;
  int status = ExitDone;
};
TOneSelection SelectOneEntry(const TVerb& verb, const std::string& text, const TVarConst& state,
                             std::ostream& err, bool ignoreCase = false);

// True for a non-empty run of decimal digits: what a bare selector takes as an index.
bool IsDecimal(std::string_view text);

// The argument as the messages show it: --index N, --name NAME, or itself.
std::string ShownSelector(std::string_view text);

}  // namespace tarvex::cli
