#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tarvex::cli {

// Runs the tarvex command line (args without the program name); returns the exit status.
// "-" as an input file reads `in`; without it, std::cin.
int RunTarvex(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunTarvex(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err);

}  // namespace tarvex::cli
