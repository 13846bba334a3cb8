/*
 * Hands a whole verb over to a separate program. The program's path is built from this
 * executable's own location and its argument list from the verb and the user's arguments; a
 * non-negative launch result is passed on as the verb's exit status.
 */
#include "cli/helper_program.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tarvex::cli {

int RunInHelper(std::string_view helper, const TVerb& verb, VerbArgs args, std::ostream& out,
                std::ostream& err) {
  const platform::TPath self = platform::ExecutablePath();
  // Without our own folder the helper's path would be taken from the current folder.
  if (self.empty() || !self.has_parent_path()) {
    err << "tarvex " << verb.name << ": cannot find tarvex's own folder, where its helpers lie\n";
    return ExitFailed;
  }
  // "tarvex-paste.exe" beside "tarvex.exe".
  const platform::TPath program = (self.parent_path() / platform::Utf8Path(TARVEX_HELPER_DIR) /
                                   platform::Utf8Path(std::string(helper)))
                                      .replace_extension(self.extension());
  // The first element stands as argv[0], so the helper finds the verb's name at index 1 and the
  // user's arguments from index 2 on.
  std::vector<std::string> argv{std::string(helper), std::string(verb.name)};
  argv.insert(argv.end(), args.begin(), args.end());
  // Text still buffered here could otherwise come out after the helper's output on the same
  // streams, or be lost with this process.
  out.flush();
  err.flush();
  const int status = platform::RunInPlace(program, argv);
  if (status >= 0) return status;
  err << "tarvex " << verb.name << ": cannot run " << platform::Utf8Of(program) << ": "
      << std::strerror(errno) << '\n';
  return ExitFailed;
}

}  // namespace tarvex::cli
