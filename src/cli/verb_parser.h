#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <optional>

#include "cli/verbs.h"

namespace tarvex::cli {

// The options and operands of one verb. "--" ends the options; an unknown option is a usage
// error. --help is answered before a verb runs (see RunTarvex). Every verb takes -q/--quiet and
// --verbose (cli/shared_options.h).
class TVerbParser {
 public:
  explicit TVerbParser(const TVerb& verb);

  CLI::App app;

  // Nothing when the arguments fit; else the usage error's exit status, the reason and the
  // verb's usage on `err`.
  std::optional<int> Parse(VerbArgs args, std::ostream& err);

 private:
  void AddLoudnessOptions(CLI::App& to);

  const TVerb& verb_;
  bool quiet_ = false;
  bool verbose_ = false;
};

}  // namespace tarvex::cli
