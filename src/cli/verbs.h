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

// The exit status of every verb but decode, which exits with its reader's result.
enum TExitStatus : int {
  ExitDone = 0,
  ExitFailed = 1,  // nothing, or not everything, changed: the message says which
  ExitUsage = 2,
  ExitInPart = 3,  // some entries were declined or skipped
};

struct TVerb {
  std::string_view name;
  std::string_view usage;  // the whole --help text of the verb
  int (*run)(VerbArgs args, std::ostream& out, std::ostream& err);
  // The status of a failure the verb does not catch itself: an error thrown, or output that did
  // not arrive. diff and grep, whose 1 means "they differ" or "nothing matched", answer 2.
  int troubleStatus = ExitFailed;
};

// One verb per file; each defines its entry here.
extern const TVerb ListVerb;
extern const TVerb ExtractVerb;
extern const TVerb ImportVerb;
extern const TVerb PasteVerb;
extern const TVerb PackVerb;
extern const TVerb DecodeVerb;
extern const TVerb DemoVerb;
extern const TVerb CheckVerb;
extern const TVerb CompactVerb;
extern const TVerb ExportVerb;
extern const TVerb CatVerb;
extern const TVerb GrepVerb;
extern const TVerb InfoVerb;
extern const TVerb AddVerb;
extern const TVerb DeleteVerb;
extern const TVerb RenameVerb;
extern const TVerb MoveVerb;
extern const TVerb DiffVerb;

// Every verb, in the order --help lists them.
std::span<const TVerb* const> AllVerbs();

// What "-" reads from: the input RunTarvex was given.
std::istream& StandardInput();

// Reads `in` to its end into `bytes`, but no more than `limit` bytes: false when there are more,
// or when it cannot be read.
bool ReadAllInput(std::istream& in, std::vector<std::uint8_t>& bytes, std::size_t limit);

// A usage error: the message and the verb's usage go to `err`; returns ExitUsage.
int UsageError(const TVerb& verb, std::ostream& err, const std::string& message);

// Opens ARCHIVE into `state` as the Open command does, held exclusively for a verb that writes;
// false (with the reason on `err`) when it cannot be opened.
class TConsoleFrontEnd;
bool OpenArchive(const std::string& path, TVarConst& state, TConsoleFrontEnd& frontEnd,
                 std::ostream& err);

// OpenArchive for a verb that only reads: read-only beside other readers. The journal of an
// interrupted write is rolled back first, which needs the archive opened for writing; when it
// cannot be, the open is refused.
bool OpenArchiveForReading(const std::string& path, TVarConst& state, TConsoleFrontEnd& frontEnd,
                           std::ostream& err);

}  // namespace tarvex::cli
