#include "ui/start_up.h"

// The program takes no arguments of its own; Qt's (such as -platform) are passed on.
int main(int argc, char** argv) {
  return tarvex::RunTarvanixDataEx(argc, argv);
}
