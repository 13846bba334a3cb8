#pragma once

#include <iosfwd>
#include <string_view>

#include "cli/verbs.h"

namespace tarvex::cli {

// The verbs that need Qt run in helper programs, so that tarvex itself starts without loading it:
// paste (Qt Gui, for the pictures it reads) and pack (Qt Core, for the settings store).
inline constexpr std::string_view PasteHelper = "tarvex-paste";
inline constexpr std::string_view PackHelper = "tarvex-pack";

// Runs `verb` with `args` in the helper program `helper`, which lies in TARVEX_HELPER_DIR
// relative to this program's folder (the same in the build tree and where it is installed), on
// the same standard streams: its exit status is the verb's. Only when it cannot be run does this
// return, with the reason on `err`, ExitFailed.
int RunInHelper(std::string_view helper, const TVerb& verb, VerbArgs args, std::ostream& out,
                std::ostream& err);

}  // namespace tarvex::cli
