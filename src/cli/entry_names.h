#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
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

// The entries that the arguments select, each once, in the order first selected. An argument is
// an index when it is a decimal number; otherwise the entries whose name (up to its first zero
// byte) equals it, after UnescapedName; otherwise, when it holds *, ? or [, the entries whose
// name matches it as a shell pattern. One that selects nothing is reported on `err` for `verb`
// and gives nothing.
std::optional<std::vector<std::int32_t>> SelectEntries(const TVerb& verb,
                                                       const std::vector<std::string>& texts,
                                                       const TVarConst& state, std::ostream& err);

// SelectEntries for a verb that acts on one entry: a name or pattern must select exactly one.
std::optional<std::int32_t> SelectOneEntry(const TVerb& verb, const std::string& text,
                                           const TVarConst& state, std::ostream& err);

}  // namespace tarvex::cli
