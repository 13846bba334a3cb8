#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/var_const.h"

namespace tarvex::cli {

using VerbArgs = std::span<const std::string>;

struct TVerb {
  std::string_view name;
  std::string_view usage;  // the whole --help text of the verb
  int (*run)(VerbArgs args, std::ostream& out, std::ostream& err);
};

// One verb per file; each defines its entry here.
extern const TVerb ListVerb;
extern const TVerb ExtractVerb;
extern const TVerb ImportVerb;
extern const TVerb PasteVerb;
extern const TVerb PackVerb;
extern const TVerb DecodeVerb;
extern const TVerb DemoVerb;

// A usage error: the message and the verb's usage go to `err`; returns exit status 1.
int UsageError(const TVerb& verb, std::ostream& err, const std::string& message);

// Parses an entry index of the open archive in `state`. When `text` is not one, says so on `err`
// for `verb` and gives nothing.
std::optional<std::int32_t> EntryIndexArg(const TVerb& verb, const std::string& text,
                                          const TVarConst& state, std::ostream& err);

// Opens ARCHIVE into `state` as the Open command does; false (with the reason on `err`) when
// the archive is not there.
class TConsoleFrontEnd;
bool OpenArchive(const std::string& path, TVarConst& state, TConsoleFrontEnd& frontEnd,
                 std::ostream& err);

}  // namespace tarvex::cli
