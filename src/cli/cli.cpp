/*
 * Turns a command line into one verb's run and its exit status, and gives the verbs shared help
 * with opening archives, reading input and reporting usage errors. RunTarvex first notes the input
 * stream, then answers the help and version requests, and otherwise looks the first word up in the
 * verb table. The verb gets the remaining words. Its exceptions are caught here, and its output is
 * flushed before its status counts.
 */
#include "cli/cli.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>

#include "archive/open_archive.h"
#include "cli/console_front_end.h"
#include "cli/verbs.h"
#include "platform/platform.h"
#include "support/formatting.h"
#include "support/version.h"

namespace tarvex::cli {

namespace {

// Both the lookup and the overview walk this table: its order is the order in which the verbs are
// printed, and a verb left out can be neither run nor listed.
const TVerb* const Verbs[] = {&ListVerb,   &ExtractVerb, &CatVerb,  &GrepVerb,   &ExportVerb,
                              &CheckVerb,  &InfoVerb,    &DiffVerb, &ImportVerb, &AddVerb,
                              &DeleteVerb, &RenameVerb,  &MoveVerb, &PasteVerb,  &CompactVerb,
                              &PackVerb,   &DecodeVerb,  &DemoVerb};

// A verb's usage begins with its synopsis lines; the indented lines after them explain it.
void PrintSynopsis(const TVerb& verb, std::ostream& out) {
  std::string_view rest = verb.usage;
  while (!rest.empty() && rest.front() != ' ') {
    const std::size_t end = rest.find('\n');
    out << "  " << rest.substr(0, end) << '\n';
    // The last line may lack a newline. Without the test, npos + 1 would wrap to 0 and the same
    // line would be printed forever.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
}

void PrintOverview(std::ostream& out) {
  out << "Usage: tarvex VERB [OPTIONS] [ARGS...]\n"
         "       tarvex --help | --version | help [VERB]\n"
         "Reads and changes Tarvanix WAR*.DIR archives.\n\nVerbs:\n";
  for (const TVerb* verb : Verbs) PrintSynopsis(*verb, out);
  out << "\nAn ENTRY is an index, a name as list prints it, or a shell pattern such as '*.PCX'\n"
         "('[A-C]*' sets too). --index N or --name NAME in its place (any number of them) is\n"
         "read only one way: --name takes the name exactly, never as a pattern; where a verb\n"
         "takes ENTRY..., each goes on over the words after it up to one that begins with -.\n"
         "A bare number is an index; when an entry is named so as well, the verb stops (exit 2)\n"
         "and asks for --index or --name. -i (--ignore-case) takes the letters A-Z and a-z as\n"
         "the same in names and patterns.\n"
         "'-' as a file stands for standard input or output; '--' ends the options.\n"
         "Every verb takes -q (--quiet: only errors on standard error, data still on standard\n"
         "output) and --verbose. A file already there is replaced only with --force; -n\n"
         "(--no-clobber) keeps it. --dry-run tells what a write would do and writes nothing.\n"
         "\nExit status (decode, diff and grep: see their --help):\n"
         "  0  done\n"
         "  1  failed: nothing, or not everything, changed; the message says which\n"
         "  2  usage error\n"
         "  3  done in part: some entries were declined or skipped (or files kept with -n)\n"
         "\n'tarvex help VERB' or 'tarvex VERB --help' tells more.\n";
}

// --help or -h before any "--".
bool AsksForHelp(VerbArgs args) {
  // The words are not parsed yet, so a -h meant as the value of an option asks for help too.
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

// One pointer for the whole process, set anew by each RunTarvex. It does not own the stream, which
// must live as long as a verb may read from it.
std::istream* input = &std::cin;

}  // namespace

std::istream& StandardInput() {
  return *input;
}

// Replaces `bytes` with all that is left in the stream, and returns false on a read error or on
// more than `limit` bytes. After a false, `bytes` may still hold the chunks read so far.
bool ReadAllInput(std::istream& in, std::vector<std::uint8_t>& bytes, std::size_t limit) {
  bytes.clear();
  std::vector<char> chunk(1 << 16);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    // `bytes` never exceeds the limit, so the subtraction cannot wrap as a sum might. With a limit
    // of 100000, a first chunk of 65536 leaves 34464: a second chunk of just that size still fits,
    // one byte more is refused.
    if (got > limit - bytes.size()) return false;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  // The last, short read sets the fail bit along with the end bit, so a set fail bit alone is no
  // error here.
  return in.eof() && !in.bad();
}

std::span<const TVerb* const> AllVerbs() {
  return Verbs;
}

namespace {

// The command that moves a journal left alone out of the way, for the user to run once they know
// it is not needed: this tool never moves it itself.
std::string HowToSetAside(const std::string& journal) {
#ifdef _WIN32
  return "tarvex: move it aside (move \"" + journal + "\" \"" + journal +
         ".foreign\") once you know it is not needed";
#else
  const auto quoted = [](const std::string& text) {
    std::string result = "'";
    // Inside single quotes the shell takes everything literally but the quote itself, so each one
    // closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
  };
  return "tarvex: move it aside (mv " + quoted(journal) + " " + quoted(journal + ".foreign") +
         ") once you know it is not needed";
#endif
}

bool OpenArchiveAs(const std::string& path, TVarConst& state, TConsoleFrontEnd& frontEnd,
                   std::ostream& err, TOpenMode mode) {
  // The window calls a folder not found; here the user is told what it is.
  if (platform::StatusOf(platform::Utf8Path(path), true).kind == platform::TKind::Folder) {
    err << "Cannot open file " << path << ": it is a folder, not an archive\n";
    return false;
  }
  const bool printing = frontEnd.printStatus;
  // Status texts of the opening must not mix with the verb's data on standard output. The front
  // end still keeps the last one, which is printed below as the reason when no archive was opened.
  frontEnd.printStatus = false;
  OpenWarDIR(state, frontEnd, path, mode);
  frontEnd.printStatus = printing;
  // A rolled-back write is news whatever the verb.
  if (!state.OpenNotice.empty()) err << state.OpenNotice << '\n';
  // Told whether or not the archive opened, and ahead of the reason for a failure.
  if (state.ForeignJournal) err << HowToSetAside(state.ForeignJournal->path) << '\n';
  if (!state.WarStream) {
    err << frontEnd.lastStatus << '\n';
    return false;
  }
  return true;
}

}  // namespace

bool OpenArchive(const std::string& path, TVarConst& state, TConsoleFrontEnd& frontEnd,
                 std::ostream& err) {
  return OpenArchiveAs(path, state, frontEnd, err, TOpenMode::ReadWrite);
}

bool OpenArchiveForReading(const std::string& path, TVarConst& state, TConsoleFrontEnd& frontEnd,
                           std::ostream& err) {
  return OpenArchiveAs(path, state, frontEnd, err, TOpenMode::ReadOnly);
}

// Returns the status as well, so a caller can report the mistake and leave in one statement.
int UsageError(const TVerb& verb, std::ostream& err, const std::string& message) {
  err << "tarvex " << verb.name << ": " << message << "\nUsage:\n";
  PrintSynopsis(verb, err);
  err << "'tarvex help " << verb.name << "' tells more.\n";
  return ExitUsage;
}

int RunTarvex(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunTarvex(args, std::cin, out, err);
}

int RunTarvex(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err) {
  // Must come before a verb runs, since StandardInput hands out whatever this points to.
  input = &in;
  if (args.empty()) {
    PrintOverview(err);
    return ExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || (args[0] == "help" && args.size() == 1)) {
    PrintOverview(out);
    // Help that could not be written, to a full disk for instance, must not end with a success
    // status.
    return out.flush() ? ExitDone : ExitFailed;
  }
  if (args[0] == "help") {
    // args[1] exists here, because a lone "help" was answered above.
    const auto asked = std::find_if(std::begin(Verbs), std::end(Verbs),
                                    [&](const TVerb* verb) { return verb->name == args[1]; });
    if (args.size() == 2 && asked != std::end(Verbs)) {
      out << (*asked)->usage;
      return out.flush() ? ExitDone : ExitFailed;
    }
    err << "tarvex help: " << (args.size() > 2 ? "give one verb" : "unknown verb '" + args[1] + "'")
        << "\nUsage:\n  help [VERB]\n";
    return ExitUsage;
  }
  if (args[0] == "--version") {
    out << "tarvex (" << ProductName << ") " << ProductVersionNumber << '\n';
    return out.flush() ? ExitDone : ExitFailed;
  }
  for (const TVerb* verb : Verbs) {
    if (verb->name != args[0]) continue;
    // A view into `args`, not a copy; it is empty when the verb stands alone.
    const VerbArgs rest(args.data() + 1, args.size() - 1);
    if (AsksForHelp(rest)) {
      out << verb->usage;
      return out.flush() ? ExitDone : ExitFailed;
    }
    // Starts as the verb's own status for trouble, so that it stands if `run` throws before giving
    // one.
    int status = verb->troubleStatus;
    try {
      status = verb->run(rest, out, err);
    } catch (const std::exception& failure) {
      err << "tarvex " << verb->name << ": " << failure.what() << '\n';
    }
    // Output that never arrived (a full disk, a closed pipe) is a failure like any other.
    if (!out.flush()) {
      err << "tarvex " << verb->name << ": cannot write the output\n";
      // Replaces whatever status the verb returned, success included.
      return verb->troubleStatus;
    }
    return status;
  }
  err << "tarvex: unknown " << (args[0].starts_with("-") ? "option" : "verb") << " '" << args[0]
      << "'\n\n";
  PrintOverview(err);
  return ExitUsage;
}

}  // namespace tarvex::cli
