#include "cli/verb_parser.h"

#include <algorithm>
#include <ostream>

#include "cli/entry_names.h"

namespace tarvex::cli {

namespace {

bool IsNumber(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TVerbParser::TVerbParser(const TVerb& verb) : app("", std::string(verb.name)), verb_(verb) {
  app.set_help_flag();
  app.allow_extras(false);
}

void TVerbParser::AcceptSelectors(bool& ignoreCase, bool many, CLI::App* where) {
  selectors_ = true;
  manySelectors_ = many;
  (where ? where : &app)->add_flag("-i,--ignore-case", ignoreCase);
}

std::optional<int> TVerbParser::Parse(VerbArgs args, std::ostream& err) {
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") optionsEnded = true;
    if (!selectors_ || optionsEnded) {
      words.push_back(arg);
      continue;
    }
    const bool index = arg == "--index" || arg.starts_with("--index=");
    const bool name = arg == "--name" || arg.starts_with("--name=");
    if (!index && !name) {
      words.push_back(arg);
      continue;
    }
    const std::string option = index ? "--index" : "--name";
    std::string value;
    if (arg.size() > option.size()) {
      value = arg.substr(option.size() + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return UsageError(verb_, err, option + (index ? " needs a number" : " needs a NAME"));
    }
    if (index && !IsNumber(value)) {
      return UsageError(verb_, err, "--index takes an index, not " + value);
    }
    words.push_back(index ? IndexSelector(value) : NameSelector(value));
    while (manySelectors_ && i + 1 < args.size() && !args[i + 1].starts_with("-") &&
           (!index || IsNumber(args[i + 1]))) {
      const std::string& more = args[++i];
      words.push_back(index ? IndexSelector(more) : NameSelector(more));
    }
  }
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& failure) {
    return UsageError(verb_, err, failure.what());
  }
  return std::nullopt;
}

std::optional<int> TVerbParser::SplitEntryAnd(const std::vector<std::string>& operands,
                                              const std::string& what, std::string& entry,
                                              std::string& other, std::ostream& err) const {
  std::vector<std::string> selectors;
  std::vector<std::string> bare;
  for (const std::string& operand : operands) {
    (IsOptionSelector(operand) ? selectors : bare).push_back(operand);
  }
  if (selectors.size() > 1) {
    return UsageError(verb_, err, "ENTRY is one entry: give one --index or --name");
  }
  if (selectors.size() == 1) bare.insert(bare.begin(), selectors.front());
  if (bare.size() < 2) {
    return UsageError(verb_, err,
                      bare.empty() ? "ENTRY and " + what + " are required" : what + " is required");
  }
  if (bare.size() > 2) {
    return UsageError(verb_, err, "one argument too many: " + bare[2]);
  }
  entry = bare[0];
  other = bare[1];
  return std::nullopt;
}

}  // namespace tarvex::cli
