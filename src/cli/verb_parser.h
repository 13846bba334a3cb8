#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <optional>

#include "cli/verbs.h"

namespace tarvex::cli {

// The options and operands of one verb. "--" ends the options; an unknown option is a usage
// error. --help is answered before a verb runs (see RunTarvex).
class TVerbParser {
 public:
  explicit TVerbParser(const TVerb& verb);

  CLI::App app;

  // Nothing when the arguments fit; else the usage error's exit status, the reason (in our words,
  // not CLI11's: "unknown option '--x'", "missing ARCHIVE", ...) and the verb's usage lines on
  // `err`.
  std::optional<int> Parse(VerbArgs args, std::ostream& err);

 private:
  const TVerb& verb_;
};

}  // namespace tarvex::cli
