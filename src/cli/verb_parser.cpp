/*
 * Fills a verb's variables from its arguments and turns CLI11's exceptions into short usage
 * errors. A verb constructs the parser, adds its options, calls AcceptSelectors if it takes
 * entries, then Parse and, for one entry plus another operand, SplitEntryAnd. Parse rewrites
 * --index and --name as marked operands so that they keep their place among the others, lets CLI11
 * run, and then turns the marks into the selectors that entry lookup takes. On a failure the
 * helpers look through the parsed commands to find what to say.
 */
#include "cli/verb_parser.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cli/entry_names.h"
#include "cli/shared_options.h"

namespace tarvex::cli {

namespace {

// The parts of the command that were given: the verb and any subcommand it chose.
std::vector<const CLI::App*> PartsGiven(const CLI::App& app) {
  std::vector<const CLI::App*> parts{&app};
  // Walks by index because the vector grows inside the loop, which could invalidate an iterator.
  // For pack build it ends up holding pack and then build.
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
    // Without an argument get_subcommands gives the ones chosen on the command line, with an empty
    // filter those defined. So pack alone finds none chosen and names build and apply.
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
      // The longest name wins because one name can be the start of another: a message about --ab
      // also contains --a.
      if (!found || name.size() > found->size()) found = name;
    }
  }
  return found;
}

// Our words for what CLI11 found wrong with the arguments.
std::string Explained(const CLI::App& app, const CLI::ParseError& failure) {
  const std::string message = failure.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&failure) != nullptr) {
    // True makes CLI11 include what the subcommands left over, not just the verb itself.
    const std::vector<std::string> extras = app.remaining(true);
    if (!extras.empty()) {
      const std::string& first = extras.front();
      // A lone "-" is one byte long and is told as an argument, not as an option.
      return first.size() > 1 && first.front() == '-' ? "unknown option " + Quoted(first)
                                                      : "unexpected argument " + Quoted(first);
    }
  }
  if (dynamic_cast<const CLI::RequiredError*>(&failure) != nullptr) {
    // When no missing part is found, control falls through to the general sentences at the end.
    if (auto missing = MissingPart(app)) return *missing;
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&failure) != nullptr) {
    // "--a excludes --b": the two options' names, in our sentence.
    return "the option " + message + ": give one of them";
  }
  if (dynamic_cast<const CLI::RequiresError*>(&failure) != nullptr) {
    // "--a requires --b": the two options' names, as CLI11 gives them.
    return "the option " + message;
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
  // Called without a name, this removes the help flag that CLI11 adds by itself.
  app.set_help_flag();
  app.allow_extras(false);
  // The loudness is not kept in this object, so it is reset here: a parse that fails returns
  // before the call at the end of Parse.
  SetLoudness(TLoudness::Normal);
}

void TVerbParser::AddLoudnessOptions(CLI::App& to) {
  CLI::Option* quiet = to.add_flag("-q,--quiet", quiet_);
  to.add_flag("--verbose", verbose_)->excludes(quiet);
}

// Keeps the address of entries, which must be the vector bound to the ENTRY operands and must live
// until Parse returns.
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
  // Tries the bytes 1 to 31 and stops at the first that is in no argument: usually 1, or 2 when an
  // argument holds a byte 1.
  while (mark < 0x20 && std::any_of(args.begin(), args.end(), [mark](const std::string& arg) {
           return arg.find(mark) != std::string::npos;
         })) {
    ++mark;
  }
  // Reached when all 31 are taken. Zero is left, which a command-line argument cannot hold.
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
    // From here on --index and --name are plain words. The "--" itself is passed on, since CLI11
    // needs it too.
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
      // The next word is taken whatever it begins with, so --name -x selects an entry called -x.
      value = args[++i];
    } else {
      return UsageError(verb_, err, option + (index ? " needs a number" : " needs a NAME"));
    }
    if (index && !IsDecimal(value)) {
      return UsageError(verb_, err, "--index takes an index, not " + value);
    }
    words.push_back(selector(index, value));
    // With many, --index 1 2 x makes selectors of 1 and 2 and leaves x as an operand. --name takes
    // each word up to one that begins with "-", so operands such as ARCHIVE have to stand before
    // it.
    while (manySelectors_ && i + 1 < args.size() && !args[i + 1].starts_with("-") &&
           (!index || IsDecimal(args[i + 1]))) {
      words.push_back(selector(index, args[++i]));
    }
  }
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  // Every verb, and each of its subcommands, takes them.
  AddLoudnessOptions(app);
  // The filter accepts every subcommand defined, as none has been chosen yet. Done here because
  // the verb adds its subcommands after construction; a second Parse would add the same flags
  // again, which CLI11 refuses by throwing.
  for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    AddLoudnessOptions(*sub);
  }
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& failure) {
    // An argument the message names may be one of the selectors put in above.
    std::string message = Explained(app, failure);
    for (std::size_t at = message.find(mark); at != std::string::npos; at = message.find(mark)) {
      // Leaving the loop is needed here: the mark would stay in the message and be found again
      // without end.
      if (!isSelector(message.substr(at, 3))) break;
      message.replace(at, 3, message[at + 1] == 'i' ? "--index " : "--name ");
    }
    return UsageError(verb_, err, message);
  }
  if (entries_ != nullptr) {
    // Runs after CLI11 has filled the vector. Operands without a mark stay as typed.
    for (std::string& entry : *entries_) {
      if (!isSelector(entry)) continue;
      entry = entry[1] == 'i' ? IndexSelector(entry.substr(3)) : NameSelector(entry.substr(3));
    }
  }
  // Quiet wins when both are set, which can happen when one flag is given to the verb and the
  // other to its subcommand.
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
  // A selector becomes the ENTRY wherever it stood: the operands 5 and --index 2 give entry 2 and
  // the other operand 5. Without a selector the order typed decides.
  if (selectors.size() == 1) bare.insert(bare.begin(), selectors.front());
  if (bare.size() < 2) {
    return UsageError(verb_, err, bare.empty() ? "missing ENTRY and " + what : "missing " + what);
  }
  if (bare.size() > 2) {
    return UsageError(verb_, err, "unexpected argument " + Quoted(bare[2]));
  }
  entry = bare[0];
  other = bare[1];
  return std::nullopt;
}

}  // namespace tarvex::cli
