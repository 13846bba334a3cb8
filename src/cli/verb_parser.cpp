#include "cli/verb_parser.h"

#include <algorithm>
#include <ostream>

namespace tarvex::cli {

TVerbParser::TVerbParser(const TVerb& verb) : app("", std::string(verb.name)), verb_(verb) {
  app.set_help_flag();
  app.allow_extras(false);
}

std::optional<int> TVerbParser::Parse(VerbArgs args, std::ostream& err) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& failure) {
    return UsageError(verb_, err, failure.what());
  }
  return std::nullopt;
}

}  // namespace tarvex::cli
