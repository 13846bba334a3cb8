#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace tarvex::testing {

// What one run of the command-line tool, in this process, printed and answered.
struct TRun {
  int status = -1;
  std::string out, err;
};

inline TRun RunTool(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  TRun run;
  run.status = cli::RunTarvex(args, in, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace tarvex::testing
