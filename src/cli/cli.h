#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarvex::cli {

// Runs the tarvex command line (args without the program name); returns the exit status.
int RunTarvex(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tarvex::cli
