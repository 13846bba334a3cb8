#include <gtest/gtest.h>

#include <QApplication>

#include "ui/start_up.h"

// GUI tests run on one QApplication, on the offscreen platform unless told otherwise.
int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No sound server: the viewer's wave entries meet a system without sound output.
  qputenv("PULSE_SERVER", "unix:/nonexistent/tarvex-no-sound");
  QApplication application(argc, argv);
  tarvex::SetApplicationTitle();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
