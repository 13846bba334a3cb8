#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = tarvex::cli::RunTarvex(args, std::cout, std::cerr);
  const bool written = tarvex::platform::StandardOutputWritten();
  if (!written && status == 0) {
    std::cerr << "tarvex: cannot write the output\n";
    status = 1;
  }
  return status;
}
