#include "cli/verb_parser.h"

#include <algorithm>
#include <ostream>

#include "cli/entry_names.h"
#include "cli/shared_options.h"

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
  SetLoudness(TLoudness::Normal);
}

void TVerbParser::AddLoudnessOptions(CLI::App& to) {
  CLI::Option* quiet = to.add_flag("-q,--quiet", quiet_);
  to.add_flag("--verbose", verbose_)->excludes(quiet);
}

void TVerbParser::AcceptSelectors(bool& ignoreCase, bool many, std::vector<std::string>& entries,
                                  CLI::App* where) {
  selectors_ = true;
  manySelectors_ = many;
  entries_ = &entries;
  (where ? where : &app)->add_flag("-i,--ignore-case", ignoreCase);
}

std::optional<int> TVerbParser::Parse(VerbArgs args, std::ostream& err) {
  // CLI11 sees a selector as an operand between two bytes that no argument holds: a zero byte
  // would cut short the messages it writes.
  char mark = 1;
  while (mark < 0x20 && std::any_of(args.begin(), args.end(), [mark](const std::string& arg) {
           return arg.find(mark) != std::string::npos;
         })) {
    ++mark;
  }
  if (mark == 0x20) mark = 0;
  const auto selector = [mark](bool index, const std::string& value) {
    return std::string{mark, index ? 'i' : 'n', mark} + value;
  };
  const auto isSelector = [mark](const std::string& word) {
    return word.size() >= 3 && word[0] == mark && word[2] == mark &&
           (word[1] == 'i' || word[1] == 'n');
  };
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
    words.push_back(selector(index, value));
    while (manySelectors_ && i + 1 < args.size() && !args[i + 1].starts_with("-") &&
           (!index || IsNumber(args[i + 1]))) {
      words.push_back(selector(index, args[++i]));
    }
  }
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  // Every verb, and each of its subcommands, takes them.
  AddLoudnessOptions(app);
  for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    AddLoudnessOptions(*sub);
  }
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& failure) {
    // An argument CLI11 names may be one of the selectors put in above.
    std::string message = failure.what();
    for (std::size_t at = message.find(mark); at != std::string::npos; at = message.find(mark)) {
      if (!isSelector(message.substr(at, 3))) break;
      message.replace(at, 3, message[at + 1] == 'i' ? "--index " : "--name ");
    }
    return UsageError(verb_, err, message);
  }
  if (entries_ != nullptr) {
    for (std::string& entry : *entries_) {
      if (!isSelector(entry)) continue;
      entry = entry[1] == 'i' ? IndexSelector(entry.substr(3)) : NameSelector(entry.substr(3));
    }
  }
  SetLoudness(quiet_ ? TLoudness::Quiet : verbose_ ? TLoudness::Verbose : TLoudness::Normal);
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
