#include <gtest/gtest.h>

#include <QApplication>

// The tests that need a QApplication share this one, on the offscreen platform unless told
// otherwise. A program that wants more of it (the window's application name) adds a
// ::testing::Environment.
int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No sound server: the viewer's wave entries meet a system without sound output. The sound
  // tests start a server of their own and point PULSE_SERVER at it.
  qputenv("PULSE_SERVER", "unix:/nonexistent/tarvex-no-sound");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
