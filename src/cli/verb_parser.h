#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/verbs.h"

namespace tarvex::cli {

// The options and operands of one verb. "--" ends the options; an unknown option is a usage
// error. --help is answered before a verb runs (see RunTarvex). Every verb takes -q/--quiet and
// --verbose (cli/shared_options.h).
class TVerbParser {
 public:
  explicit TVerbParser(const TVerb& verb);

  CLI::App app;

  // For a verb that takes ENTRY arguments: --index N and --name NAME (also as --index=N and
  // --name=NAME, any number of them) are taken before the arguments are parsed, each becoming an
  // ENTRY argument where it stands (see IndexSelector), and -i/--ignore-case sets `ignoreCase`.
  // With `many`, for a verb that takes ENTRY..., each also takes the words after it up to one that
  // begins with "-" (for --index, up to one that is no number), as `xargs` hands them over.
  // `entries` is where the verb's ENTRY operands go; `where` is the (sub)command that takes the
  // flag, the verb itself when null.
  void AcceptSelectors(bool& ignoreCase, bool many, std::vector<std::string>& entries,
                       CLI::App* where = nullptr);

  // Nothing when the arguments fit; else the usage error's exit status, the reason (in our words,
  // not CLI11's: "unknown option '--x'", "missing ARCHIVE", ...) and the verb's usage lines on
  // `err`.
  std::optional<int> Parse(VerbArgs args, std::ostream& err);

  // For a verb whose operands are one ENTRY and then `what` (given as --index or --name, or the
  // first bare operand): splits `operands` into the two, or answers a usage error.
  std::optional<int> SplitEntryAnd(const std::vector<std::string>& operands,
                                   const std::string& what, std::string& entry, std::string& other,
                                   std::ostream& err) const;

 private:
  void AddLoudnessOptions(CLI::App& to);

  const TVerb& verb_;
  bool quiet_ = false;
  bool verbose_ = false;
  bool selectors_ = false;
  bool manySelectors_ = false;
  std::vector<std::string>* entries_ = nullptr;
};

}  // namespace tarvex::cli
