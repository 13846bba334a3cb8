#include "ui/start_up.h"

// The one argument of its own is an archive to open; Qt's (such as -platform) are passed on.
int main(int argc, char** argv) {
  return tarvex::RunTarvanixDataEx(argc, argv);
}
