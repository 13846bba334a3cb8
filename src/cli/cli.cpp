#include "cli/cli.h"

#include <charconv>
#include <exception>
#include <ostream>

#include "archive/open_archive.h"
#include "cli/console_front_end.h"
#include "cli/verbs.h"

namespace tarvex::cli {

namespace {

const TVerb* const Verbs[] = {&ListVerb, &ExtractVerb, &ImportVerb, &PasteVerb,
                              &PackVerb, &DecodeVerb,  &DemoVerb};

void PrintOverview(std::ostream& out) {
  out << "Usage: tarvex VERB [ARGS...]\n"
         "Reads and changes Tarvanix WAR*.DIR archives.\n\nVerbs:\n";
  // A verb's usage begins with its synopsis lines; the indented lines after them explain it.
  for (const TVerb* verb : Verbs) {
    std::string_view rest = verb->usage;
    while (!rest.empty() && rest.front() != ' ') {
      const std::size_t end = rest.find('\n');
      out << "  " << rest.substr(0, end) << '\n';
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  out << "\n'tarvex VERB --help' tells more.\n";
}

}  // namespace

bool OpenArchive(const std::string& path, TVarConst& state, TConsoleFrontEnd& frontEnd,
                 std::ostream& err) {
  const bool printing = frontEnd.printStatus;
  frontEnd.printStatus = false;
  OpenWarDIR(state, frontEnd, path);
  frontEnd.printStatus = printing;
  // A rolled-back write is news whatever the verb.
  if (!state.OpenNotice.empty()) err << state.OpenNotice << '\n';
  if (!state.WarStream) {
    err << frontEnd.lastStatus << '\n';
    return false;
  }
  return true;
}

int UsageError(const TVerb& verb, std::ostream& err, const std::string& message) {
  err << "tarvex " << verb.name << ": " << message << "\n\n" << verb.usage;
  return 1;
}

std::optional<std::int32_t> EntryIndexArg(const TVerb& verb, const std::string& text,
                                          const TVarConst& state, std::ostream& err) {
  const char* end = text.data() + text.size();
  std::int32_t index = 0;
  auto [ptr, ec] = std::from_chars(text.data(), end, index);
  if (ec != std::errc() || ptr != end || index < 0 || index >= state.EntryCount) {
    err << "tarvex " << verb.name << ": no entry " << text << " (the archive has "
        << state.EntryCount << ")\n";
    return std::nullopt;
  }
  return index;
}

int RunTarvex(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintOverview(args.empty() ? err : out);
    return args.empty() ? 1 : 0;
  }
  for (const TVerb* verb : Verbs) {
    if (verb->name != args[0]) continue;
    const VerbArgs rest(args.data() + 1, args.size() - 1);
    for (const std::string& arg : rest) {
      if (arg == "--help" || arg == "-h") {
        out << verb->usage;
        return 0;
      }
    }
    int status = 1;
    try {
      status = verb->run(rest, out, err);
    } catch (const std::exception& failure) {
      err << failure.what() << '\n';
    }
    // Output that never arrived (a full disk, a closed pipe) is a failure like any other.
    if (!out.flush()) {
      err << "tarvex " << verb->name << ": cannot write the output\n";
      return 1;
    }
    return status;
  }
  err << "tarvex: unknown verb '" << args[0] << "'\n\n";
  PrintOverview(err);
  return 1;
}

}  // namespace tarvex::cli
