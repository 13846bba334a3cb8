#include "cli/verb_parser.h"

#include <algorithm>
#include <ostream>

#include "cli/shared_options.h"

namespace tarvex::cli {

TVerbParser::TVerbParser(const TVerb& verb) : app("", std::string(verb.name)), verb_(verb) {
  app.set_help_flag();
  app.allow_extras(false);
  SetLoudness(TLoudness::Normal);
}

void TVerbParser::AddLoudnessOptions(CLI::App& to) {
  CLI::Option* quiet = to.add_flag("-q,--quiet", quiet_);
  to.add_flag("--verbose", verbose_)->excludes(quiet);
}

std::optional<int> TVerbParser::Parse(VerbArgs args, std::ostream& err) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // Every verb, and each of its subcommands, takes them.
  AddLoudnessOptions(app);
  for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    AddLoudnessOptions(*sub);
  }
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& failure) {
    return UsageError(verb_, err, failure.what());
  }
  SetLoudness(quiet_ ? TLoudness::Quiet : verbose_ ? TLoudness::Verbose : TLoudness::Normal);
  return std::nullopt;
}

}  // namespace tarvex::cli
