#include "cli/verb_parser.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace tarvex::cli {

namespace {

// The parts of the command that were given: the verb and any subcommand it chose.
std::vector<const CLI::App*> PartsGiven(const CLI::App& app) {
  std::vector<const CLI::App*> parts{&app};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    for (const CLI::App* sub : parts[i]->get_subcommands()) parts.push_back(sub);
  }
  return parts;
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// The first required option or operand that is missing, or nothing.
std::optional<std::string> MissingPart(const CLI::App& app) {
  for (const CLI::App* part : PartsGiven(app)) {
    for (const CLI::Option* option : part->get_options()) {
      if (!option->get_required() || option->count() > 0) continue;
      return option->get_positional() ? "missing " + option->get_name()
                                      : "missing the option " + option->get_name();
    }
    if (part->get_require_subcommand_min() > 0 && part->get_subcommands().empty()) {
      std::string names;
      for (const CLI::App* sub : part->get_subcommands({})) {
        names += (names.empty() ? "" : " or ") + sub->get_name();
      }
      return "expected " + names;
    }
  }
  return std::nullopt;
}

// The option CLI11 names in `message`: the longest of the command's option names in it.
std::optional<std::string> OptionNamedIn(const CLI::App& app, const std::string& message) {
  std::optional<std::string> found;
  for (const CLI::App* part : PartsGiven(app)) {
    for (const CLI::Option* option : part->get_options()) {
      const std::string name = option->get_name();
      if (name.empty() || message.find(name) == std::string::npos) continue;
      if (!found || name.size() > found->size()) found = name;
    }
  }
  return found;
}

// Our words for what CLI11 found wrong with the arguments.
std::string Explained(const CLI::App& app, const CLI::ParseError& failure) {
  const std::string message = failure.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&failure) != nullptr) {
    const std::vector<std::string> extras = app.remaining(true);
    if (!extras.empty()) {
      const std::string& first = extras.front();
      return first.size() > 1 && first.front() == '-' ? "unknown option " + Quoted(first)
                                                      : "unexpected argument " + Quoted(first);
    }
  }
  if (dynamic_cast<const CLI::RequiredError*>(&failure) != nullptr) {
    if (auto missing = MissingPart(app)) return *missing;
  }
  const auto option = OptionNamedIn(app, message);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&failure) != nullptr && option) {
    return "the option " + *option + " needs a value";
  }
  if (option) return "a value the option " + *option + " does not take";
  return "the arguments do not fit";
}

}  // namespace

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
    return UsageError(verb_, err, Explained(app, failure));
  }
  return std::nullopt;
}

}  // namespace tarvex::cli
