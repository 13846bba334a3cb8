#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = tarvex::cli::RunTarvex(args, std::cout, std::cerr);
  // Some file systems report a failed write only when a descriptor of the file is closed; the
  // standard streams themselves stay open for the static destructors that flush them.
  bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  const int copy = ::dup(STDOUT_FILENO);
  if (copy >= 0 && ::close(copy) != 0) written = false;
  if (!written && status == 0) {
    std::cerr << "tarvex: cannot write the output\n";
    status = 1;
  }
  return status;
}
