/*
 * Runs the command line and returns its status as the exit code, except that a status of 0 becomes
 * 1 when standard output was not written.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = tarvex::platform::ProgramArguments(argc, argv);
  tarvex::platform::UseBinaryStandardStreams();
  int status = tarvex::cli::RunTarvex(args, std::cout, std::cerr);
  const bool written = tarvex::platform::StandardOutputWritten();
  if (!written && status == 0) {
    std::cerr << "tarvex: cannot write the output\n";
    status = 1;
  }
  return status;
}
